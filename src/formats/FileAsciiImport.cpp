#include "formats/FileAsciiImport.h"

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/AppServices.h"
#include "foundation/FileAscii.h"
#include "foundation/HelperText.h"

namespace {

// The longest line read; longer lines are no point lines and are passed over.
constexpr qsizetype kAsciiLineMax = 2047;

bool IsSeparatorChar(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char(';')
        || c == QLatin1Char('|');
}

// The locale of a name such as "en-US", "de_DE" or "C"; false for a name no locale has.
bool LocaleOfName(const QString& name, QLocale& out)
{
    const QString n = name.isEmpty() ? QStringLiteral("en-US") : name;
    if (n.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0 || n == QLatin1String("POSIX")) {
        out = QLocale::c();
        return true;
    }
    QLocale locale(n);
    if (locale.language() == QLocale::C)
        return false;
    out = locale;
    return true;
}

} // namespace

bool CFileAsciiImport::ReadNumber(const QLocale& locale, const QString& text, qsizetype at, double& value,
                                  qsizetype& end)
{
    end = at;
    const qsizetype n = text.size();
    qsizetype i = at;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const QString point = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    QString canonical;
    if (i < n && (text[i] == QLatin1Char('-') || text.mid(i, minus.size()) == minus)) {
        canonical += QLatin1Char('-');
        i += text[i] == QLatin1Char('-') ? 1 : minus.size();
    } else if (i < n && (text[i] == QLatin1Char('+') || text.mid(i, plus.size()) == plus)) {
        i += text[i] == QLatin1Char('+') ? 1 : plus.size();
    }
    bool digits = false;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        canonical += text[i++];
        digits = true;
    }
    if (i < n && !point.isEmpty() && text.mid(i, point.size()) == point) {
        qsizetype j = i + point.size();
        bool fraction = false;
        QString part;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
            part += text[j++];
            fraction = true;
        }
        if (digits || fraction) {
            canonical += QLatin1Char('.') + part;
            digits = true;
            i = j;
        }
    }
    if (!digits)
        return false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
            exponent += text[j++];
        bool any = false;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
            exponent += text[j++];
            any = true;
        }
        if (any) {
            canonical += exponent;
            i = j;
        }
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(canonical, &ok);
    if (!ok)
        return false;
    value = v;
    end = i;
    return true;
}

QChar CFileAsciiImport::FindSeparator(const QLocale& locale, const QString& line)
{
    for (qsizetype at = 0; at < line.size(); ++at) {
        double value = 0.0;
        qsizetype end = at;
        if (!ReadNumber(locale, line, at, value, end) || value == 0.0)
            continue;
        if (end < line.size() && IsSeparatorChar(line[end]))
            return line[end];
    }
    return QChar();
}

double CFileAsciiImport::FieldNumber(const QString& field) const
{
    double value = 0.0;
    qsizetype end = 0;
    return ReadNumber(m_locale, field, 0, value, end) ? value : 0.0;
}

bool CFileAsciiImport::HasNumber(const QString& field) const
{
    double value = 0.0;
    qsizetype end = 0;
    return ReadNumber(m_locale, field, 0, value, end);
}

bool CFileAsciiImport::Import(const QString& path, CRawDataFile* file)
{
    if (!file || path.isEmpty())
        return false;
    if (!Load(path) || m_points.empty())
        return false;
    double t = static_cast<double>(settings.startDate);
    for (const Point& p : m_points) {
        auto* depth = new CRawDataDepth();
        depth->depthHi = p.z + settings.draft;
        depth->flags = 0x2;
        depth->time = t;
        auto* position = new CRawDataPosition();
        position->longitude = p.x;
        position->latitude = p.y;
        position->flags = 0x1;
        position->time = t;
        file->AddRecord(depth);
        file->AddRecord(position);
        t += settings.timeStep;
    }
    return true;
}

bool CFileAsciiImport::Load(const QString& path)
{
    m_points.clear();
    CFileAscii in;
    if (!in.Open(path)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] The selected file could not be opened, it is inaccessible, doesn't exist or doesn't "
                  "contain any data: [%s].",
                  qUtf8Printable(path));
        return false;
    }
    return ApplySettings() && ReadPoints(in.GetText());
}

bool CFileAsciiImport::ApplySettings()
{
    if (!LocaleOfName(settings.localeName, m_locale)) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] Failed to load data points from file. The selected locale [%s] could not be find on "
                  "this system.",
                  qUtf8Printable(settings.localeName));
        return false;
    }
    if (settings.coordinateFormat > 2) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] Failed to load data points from file. An invalid coordinate format has been "
                  "selected: [%d].",
                  static_cast<int>(settings.coordinateFormat));
        return false;
    }
    m_separator = QChar(settings.separator);
    if (settings.separator == 0) {
        m_separator = QLatin1Char('?');
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[ASCII-Import] No separator character was selected, defaulting to auto-detect.");
    }
    if (settings.draft < 0.0) {
        settings.draft = 0.0;
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[ASCII-Import] An invalid draft was supplied (negative value), defaulting tot 0.0.");
    }
    return true;
}

bool CFileAsciiImport::ReadPoints(const QString& text)
{
    if (text.isEmpty()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] Failed to load data points from file. The file seems to be empty, or reading from "
                  "file failed.");
        return false;
    }
    const qsizetype size = text.size();
    qsizetype at = 0;
    int skipped = 0;
    int overlong = 0;
    int noNumber = 0;
    Point current;
    qsizetype nextReport = 1 << 16;
    while (at < size) {
        qsizetype lf = text.indexOf(QLatin1Char('\n'), at);
        if (lf < 0)
            lf = size;
        qsizetype length = lf - at;
        const qsizetype start = at;
        at = lf + 1;
        if (m_progress && at >= nextReport) {
            nextReport = at + (1 << 16);
            if (!m_progress->Report(static_cast<double>(at) / static_cast<double>(size)))
                return false;
        }
        if (skipped < settings.linesToSkip) {
            ++skipped;
            continue;
        }
        if (length > 0 && text[start + length - 1] == QLatin1Char('\r'))
            --length;
        if (length > kAsciiLineMax) {
            ++overlong;
            continue;
        }
        const QString line = text.mid(start, length);
        if (m_separator == QLatin1Char('?')) {
            const QChar found = FindSeparator(m_locale, line);
            if (found.isNull())
                continue;
            m_separator = found;
        }
        const QStringList fields = line.split(m_separator, Qt::SkipEmptyParts);
        const auto field = [&](int column) -> const QString* {
            return column >= 1 && column <= fields.size() ? &fields[column - 1] : nullptr;
        };
        // A decimal coordinate field that holds no number is no position at 0: the line is
        // passed over and counted.
        if (settings.coordinateFormat == 0) {
            const QString* x = field(settings.xColumn);
            const QString* y = field(settings.yColumn);
            if ((x && !HasNumber(*x)) || (y && !HasNumber(*y))) {
                ++noNumber;
                continue;
            }
        }
        if (const QString* f = field(settings.xColumn)) {
            if (settings.coordinateFormat == 0) {
                current.x = FieldNumber(*f);
                if (f->contains(QLatin1Char('W'), Qt::CaseInsensitive))
                    current.x = -current.x;
            } else {
                current.x = ParseLongitude(*f, settings.coordinateFormat);
            }
        }
        if (const QString* f = field(settings.yColumn)) {
            if (settings.coordinateFormat == 0) {
                current.y = FieldNumber(*f);
                if (f->contains(QLatin1Char('S'), Qt::CaseInsensitive))
                    current.y = -current.y;
            } else {
                current.y = ParseLatitude(*f, settings.coordinateFormat);
            }
        }
        if (const QString* f = field(settings.zColumn))
            current.z = FieldNumber(*f);
        m_points.push_back(current);
    }
    if (noNumber > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[ASCII-Import] %d line(s) whose coordinate field holds no number were passed over.", noNumber);
    if (overlong > 0)
        WriteLogF(GetTimeSeconds(), LOG_WARNING, "Processing",
                  "[ASCII-Import] %d line(s) longer than %d characters were passed over.", overlong,
                  static_cast<int>(kAsciiLineMax));
    if (m_points.empty()) {
        WriteLogF(GetTimeSeconds(), LOG_ERROR, "Processing",
                  "[ASCII-Import] Failed to load data points from file. Failed to parse coordinates, please check "
                  "your import settings.");
        return false;
    }
    return true;
}
