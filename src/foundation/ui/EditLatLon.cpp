#include "foundation/ui/EditLatLon.h"

#include <QKeyEvent>
#include <QValidator>
#include <cmath>

#include "foundation/HelperText.h"

namespace {

// Input masks of styles 0 to 2 (hemisphere letter, then degree digits and the fixed characters).
const char16_t* const kLatitudeMasks[3] = {
    u"A 99.99999999°;_",
    u"A 99°99.99999';_",
    u"A 99°99'99.9999\";_",
};
const char16_t* const kLongitudeMasks[3] = {
    u"A 999.99999999°;_",
    u"A 999°99.99999';_",
    u"A 999°99'99.9999\";_",
};

// Checks a masked text as it is being typed: the hemisphere letter of the kind shown and the
// ranges of degrees, minutes and seconds. Blank positions count as 0.
class CLatLonValidator : public QValidator {
public:
    CLatLonValidator(const CEditLatLon* edit) : QValidator(const_cast<CEditLatLon*>(edit)), m_edit(edit) {}

    State validate(QString& input, int&) const override
    {
        const int style = m_edit->GetFormat();
        if (style == 3) {
            for (QChar c : input)
                if (!QStringLiteral("0123456789.-").contains(c))
                    return Invalid;
            return Acceptable;
        }
        const bool lon = m_edit->IsLongitude();
        if (input.isEmpty())
            return Intermediate;
        const QChar letter = input.at(0);
        const QString letters = lon ? QStringLiteral("EW") : QStringLiteral("NS");
        if (letter != u'_' && letter != u' ' && !letters.contains(letter))
            return Invalid;
        // The digit fields, read between the fixed characters.
        QList<QString> fields;
        QString cur;
        for (int i = 1; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c.isDigit() || c == u'_' || c == u' ') {
                if (c != u' ' || !cur.isEmpty())
                    cur += c.isDigit() ? c : QChar(u'0');
            } else {
                if (!cur.isEmpty())
                    fields.append(cur);
                cur.clear();
                if (c == u'.')
                    cur += QChar(u'.');   // decimal part joins the field before it
            }
        }
        if (!cur.isEmpty())
            fields.append(cur);
        // Rejoin "a" ".b" pairs into one number.
        QList<double> values;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].startsWith(u'.') && !values.isEmpty())
                values.back() += (QStringLiteral("0") + fields[i]).toDouble();
            else
                values.append(fields[i].toDouble());
        }
        const double maxDegrees = lon ? 180.0 : 90.0;
        if (values.isEmpty())
            return Intermediate;
        double degrees = values[0];
        double minutes = values.size() > 1 ? values[1] : 0.0;
        double seconds = values.size() > 2 ? values[2] : 0.0;
        if (minutes >= 60.0 || seconds >= 60.0)
            return Invalid;
        if (degrees + minutes / 60.0 + seconds / 3600.0 > maxDegrees)
            return Invalid;
        return Acceptable;
    }

private:
    const CEditLatLon* m_edit;
};

} // namespace

CEditLatLon::CEditLatLon(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new CLatLonValidator(this));
}

CEditLatLon::~CEditLatLon() = default;

void CEditLatLon::SetFormat(int style)
{
    m_style = style;
}

bool CEditLatLon::SetLatitude(double value)
{
    return Show(value, false);
}

bool CEditLatLon::SetLongitude(double value)
{
    return Show(value, true);
}

bool CEditLatLon::Show(double value, bool longitude)
{
    if (m_style < 0 || m_style > 3)
        return false;
    // Style 3 shows grid coordinates (northings of millions of units), so only the angle
    // styles are held to the ranges of a latitude and a longitude.
    const double limit = longitude ? 180.0 : 90.0;
    if (!std::isfinite(value) || (m_style != 3 && std::fabs(value) > limit))
        return false;
    m_longitude = longitude;
    if (m_style == 3) {
        setInputMask(QString());
        setText(QString::asprintf("%.03lf", value));
        return true;
    }
    QString text;
    if (longitude)
        FormatLongitude(value, m_style, text);
    else
        FormatLatitude(value, m_style, text);
    setInputMask(QString::fromUtf16(longitude ? kLongitudeMasks[m_style] : kLatitudeMasks[m_style]));
    setText(text);
    return true;
}

double CEditLatLon::GetLatitude() const
{
    return ParseLatitude(displayText(), m_style);
}

double CEditLatLon::GetLongitude() const
{
    return ParseLongitude(displayText(), m_style);
}

void CEditLatLon::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() == 1 && m_style != 3) {
        const QChar c = text.at(0);
        const QChar upper = c.toUpper();
        if (upper == u'N' || upper == u'S' || upper == u'E' || upper == u'W') {
            if (c != upper) {
                QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(upper),
                                  event->isAutoRepeat(), static_cast<ushort>(event->count()));
                QLineEdit::keyPressEvent(&changed);
                event->setAccepted(changed.isAccepted());
                return;
            }
        } else if (c.isLetter() || (c.isPrint() && !c.isDigit() && !c.isSpace())) {
            // Only digits and the hemisphere letters are typed into a masked position.
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
