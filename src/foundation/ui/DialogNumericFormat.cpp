/*
 * Shows how a chosen region writes numbers and returns its locale id. The constructor fills the
 * region list, and each change of region runs OnSelectRegion, which rewrites the read-only fields.
 * Grouping and negative pattern are not asked of the locale but read off numbers it has formatted,
 * then turned into samples with the locale's own symbols. On OK the result is taken from the
 * Locale-ID field, so that field must hold the bare id.
 */
#include "foundation/ui/DialogNumericFormat.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The object name is the id in digits, such as "1694", so the field can be found by number. The
// field has no parent here; it gets the dialog as its parent once the form joins the dialog's
// layout.
QLineEdit* ReadOnlyField(QFormLayout* form, const QString& label, int id)
{
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setObjectName(QString::number(id));
    form->addRow(label, edit);
    return edit;
}

// "de_DE" as "de-DE"; empty for locales without a country.
QString LocaleIdOf(const QLocale& locale)
{
    const QString name = locale.name();
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    // A name without '_' gives -1; the empty result keeps such a locale out of the region list.
    if (cut <= 0)
        return {};
    return name.left(cut) + QLatin1Char('-') + name.mid(cut + 1);
}

} // namespace

CDialogNumericFormat::CDialogNumericFormat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogNumericFormat"));
    setWindowTitle(QStringLiteral("Select Numeric Format (Locale)"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_region = new QComboBox;
    m_region->setObjectName(QString::number(IDC_REGION));
    form->addRow(QStringLiteral("Region:"), m_region);
    m_localeId = ReadOnlyField(form, QStringLiteral("Locale-ID:"), IDC_LOCALE_ID);
    m_example = ReadOnlyField(form, QStringLiteral("Example Value:"), IDC_EXAMPLE);
    m_decimal = ReadOnlyField(form, QStringLiteral("&Decimal Symbol:"), IDC_DECIMAL);
    m_groupSymbol = ReadOnlyField(form, QStringLiteral("Digit Grouping Symbol:"), IDC_GROUP_SYMBOL);
    m_grouping = ReadOnlyField(form, QStringLiteral("Digit Grouping:"), IDC_GROUPING);
    m_negativeSign = ReadOnlyField(form, QStringLiteral("Negative Number Symbol:"), IDC_NEGATIVE_SIGN);
    m_negativeFormat = ReadOnlyField(form, QStringLiteral("Negative Number Format:"), IDC_NEGATIVE_FORMAT);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("IDCANCEL"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // One entry per locale with a country, sorted by its display name; en-US preselected.
    QList<QPair<QString, QString>> entries;
    QStringList seen;
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.language() == QLocale::C)
            continue;
        const QString id = LocaleIdOf(locale);
        // The locale name leaves out the script, so locales that differ only in script share an
        // id; the first one is kept.
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.append(id);
        entries.append({QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
                                                       QLocale::territoryToString(locale.territory())),
                        id});
    }
    // Ids are unique here, so using them to break ties gives equal display names a fixed order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0 || (a.first.compare(b.first, Qt::CaseInsensitive) == 0 && a.second < b.second);
    });
    for (const auto& [text, id] : entries)
        m_region->addItem(text, id);
    // Set before the connection, so the direct call below does the first fill. If en-US is not in
    // the list the index is -1, the fields stay empty and so does the result of OK.
    m_region->setCurrentIndex(m_region->findData(QStringLiteral("en-US")));
    connect(m_region, &QComboBox::currentIndexChanged, this, [this] { OnSelectRegion(); });
    OnSelectRegion();
}

QString CDialogNumericFormat::GroupingText(const QLocale& locale)
{
    // The group sizes from right to left, read off a formatted ten-digit number.
    const QString text = locale.toString(qlonglong(1234567789));
    const QString symbol = locale.groupSeparator();
    if (symbol.isEmpty() || !text.contains(symbol))
        return QStringLiteral("0");
    const QStringList parts = text.split(symbol);
    const qsizetype first = parts.last().size();
    // The leftmost group may be short, so it is not used as a size: with only two parts the last
    // group's size counts for both. "1,234,567,789" gives 3 and 3, hence "3;0"; "1,23,45,67,789"
    // gives 3 and 2, hence "3;2;0".
    const qsizetype second = parts.size() > 2 ? parts.at(parts.size() - 2).size() : first;
    if (second == first)
        return QStringLiteral("%1;0").arg(first);
    return QStringLiteral("%1;%2;0").arg(first).arg(second);
}

QString CDialogNumericFormat::GroupingSample(const QString& grouping, QChar g)
{
    // 'g' marks where the symbol goes (arg() would read "%17" as argument 17).
    const auto sample = [g](const char* pattern) { return QString::fromLatin1(pattern).replace(QLatin1Char('g'), g); };
    if (grouping == QLatin1String("3"))
        return sample("1234567g789");
    if (grouping == QLatin1String("3;0"))
        return sample("1g234g567g789");
    if (grouping == QLatin1String("3;2;0"))
        return sample("12g34g56g789");
    if (grouping == QLatin1String("3;2"))
        return sample("1234g56g789");
    // Any other grouping, "0" among them, is shown as its own text and the symbol is not used.
    return grouping;
}

// Tells the pattern from how the locale writes -1.5: "(1.5)" is 0, "-1.5" is 1 and "1.5-" is 3.
int CDialogNumericFormat::NegativeMode(const QLocale& locale)
{
    const QString text = locale.toString(-1.5, 'f', 1);
    const QString sign = locale.negativeSign();
    if (text.startsWith(QLatin1Char('(')))
        return 0;
    // The spaced forms must be tested before the plain ones, since "- 1.5" also starts with the
    // sign. A no-break space counts as a space.
    if (text.startsWith(sign + QLatin1Char(' ')) || text.startsWith(sign + QChar(0x00A0)))
        return 2;
    if (text.startsWith(sign))
        return 1;
    if (text.endsWith(QLatin1Char(' ') + sign) || text.endsWith(QChar(0x00A0) + sign))
        return 4;
    if (text.endsWith(sign))
        return 3;
    return -1;
}

QString CDialogNumericFormat::NegativeSample(int mode, QChar d)
{
    // 'd' marks the decimal symbol: mode 1 with a comma gives "-1,1".
    const auto sample = [d](const char* pattern) { return QString::fromLatin1(pattern).replace(QLatin1Char('d'), d); };
    switch (mode) {
    case 0: return sample("(1d1)");
    case 1: return sample("-1d1");
    case 2: return sample("- 1d1");
    case 3: return sample("1d1-");
    case 4: return sample("1d1 -");
    default: return {};
    }
}

void CDialogNumericFormat::OnSelectRegion()
{
    const QString id = m_region->currentData().toString();
    if (m_region->currentIndex() < 0 || id.isEmpty())
        return;
    const QLocale locale(id);
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    m_negativeSign->setText(locale.negativeSign());
    m_decimal->setText(decimal);
    m_groupSymbol->setText(group);
    // Without a grouping symbol GroupingText returns "0", which has no place for a symbol, so the
    // null character never reaches the field.
    m_grouping->setText(GroupingSample(GroupingText(locale), group.isEmpty() ? QChar() : group.at(0)));
    const int mode = NegativeMode(locale);
    if (mode >= 0)
        m_negativeFormat->setText(NegativeSample(mode, decimal.isEmpty() ? QChar() : decimal.at(0)));
    m_localeId->setText(id);
    // One value shows sign, grouping, decimal symbol and rounding together: en-US gives
    // "-123,456.79".
    m_example->setText(locale.toString(-123456.789, 'f', 2));
}

void CDialogNumericFormat::accept()
{
    // Set only here, so after Cancel localeName keeps the value it had before.
    localeName = m_localeId->text();
    QDialog::accept();
}
