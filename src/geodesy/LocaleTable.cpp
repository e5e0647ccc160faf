/*
 * Translates between Windows locale identifiers and Qt locales through one constant table, and
 * rewrites date and time formats between Qt's notation and Windows pictures. Each picture list
 * first resolves its identifier to a locale, passes Qt's format through WindowsPicture and gathers
 * the variants with AddUnique, so the order of those calls is the order of the result. Lookups
 * scan the table from the top, which makes the row order part of the behaviour.
 */
#include "geodesy/LocaleTable.h"

namespace {

struct LocaleEntry {
    std::int32_t lcid;
    QLocale::Language language;
    QLocale::Territory territory;
};

// The first matching row wins. Spanish/Spain stands here twice, so 3082 has to stay ahead of 1034
// for LcidOf to return 3082. KnownLcids hands the identifiers out in this order too.
const LocaleEntry kLocales[] = {
    {1033, QLocale::English, QLocale::UnitedStates},
    {2057, QLocale::English, QLocale::UnitedKingdom},
    {3081, QLocale::English, QLocale::Australia},
    {4105, QLocale::English, QLocale::Canada},
    {1031, QLocale::German, QLocale::Germany},
    {1036, QLocale::French, QLocale::France},
    {1043, QLocale::Dutch, QLocale::Netherlands},
    {2067, QLocale::Dutch, QLocale::Belgium},
    {3082, QLocale::Spanish, QLocale::Spain},
    {1034, QLocale::Spanish, QLocale::Spain},   // traditional sort: the same texts
    {1040, QLocale::Italian, QLocale::Italy},
    {1044, QLocale::NorwegianBokmal, QLocale::Norway},
    {1053, QLocale::Swedish, QLocale::Sweden},
    {1030, QLocale::Danish, QLocale::Denmark},
    {1035, QLocale::Finnish, QLocale::Finland},
    {1045, QLocale::Polish, QLocale::Poland},
    {1046, QLocale::Portuguese, QLocale::Brazil},
    {2070, QLocale::Portuguese, QLocale::Portugal},
    {1049, QLocale::Russian, QLocale::Russia},
    {1041, QLocale::Japanese, QLocale::Japan},
    {2052, QLocale::Chinese, QLocale::China},
    {1042, QLocale::Korean, QLocale::SouthKorea},
};

// A Qt pattern as a Windows picture: "AP"/"ap"/"A"/"a" become "tt"/"t", time-zone and
// millisecond fields go (with the separator in front of them).
QString WindowsPicture(const QString& qtPattern)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < qtPattern.size(); ++i) {
        const QChar c = qtPattern[i];
        // Quoted text is literal and is copied with its quotes. A doubled quote toggles twice and
        // leaves the state as it was.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            // The second letter is consumed with the first, otherwise the P would be copied as
            // text: "h:mm AP" becomes "h:mm tt".
            const bool two = i + 1 < qtPattern.size() && qtPattern[i + 1].toUpper() == QLatin1Char('P');
            out += two ? QStringLiteral("tt") : QStringLiteral("t");
            if (two)
                ++i;
        } else if (c == QLatin1Char('t') || c == QLatin1Char('z')) {
            // The whole run counts as one field, so "tttt" goes at once.
            while (i + 1 < qtPattern.size() && qtPattern[i + 1] == c)
                ++i;
            // The separator was already copied, so it is taken back from the output:
            // "HH:mm:ss.zzz" ends as "HH:mm:ss".
            while (!out.isEmpty() && (out.back() == QLatin1Char(' ') || out.back() == QLatin1Char('.')))
                out.chop(1);
        } else {
            out += c;
        }
    }
    // A dropped field at the start leaves the space that followed it, which goes here.
    return out.trimmed();
}

void AddUnique(QStringList& list, const QString& picture)
{
    if (!picture.isEmpty() && !list.contains(picture))
        list << picture;
}

} // namespace

QLocale LocaleOf(std::int32_t lcid)
{
    for (const LocaleEntry& e : kLocales)
        if (e.lcid == lcid)
            return QLocale(e.language, e.territory);
    return QLocale::system();
}

std::int32_t LcidOf(const QLocale& locale)
{
    // Identifiers that share a locale do not survive a round trip: 1034 gives Spanish/Spain, and
    // that gives 3082.
    for (const LocaleEntry& e : kLocales)
        if (e.language == locale.language() && e.territory == locale.territory())
            return e.lcid;
    return 0;
}

const std::vector<std::int32_t>& KnownLcids()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::int32_t> ids = [] {
        std::vector<std::int32_t> v;
        for (const LocaleEntry& e : kLocales)
            v.push_back(e.lcid);
        return v;
    }();
    return ids;
}

QString QtPattern(const QString& windowsPattern)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < windowsPattern.size(); ++i) {
        const QChar c = windowsPattern[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        if (c == QLatin1Char('t')) {
            // Looks one character ahead so that "tt" gives a single "AP" and not "A" twice: "h:mm
            // tt" becomes "h:mm AP".
            const bool two = i + 1 < windowsPattern.size() && windowsPattern[i + 1] == QLatin1Char('t');
            out += two ? QStringLiteral("AP") : QStringLiteral("A");
            if (two)
                ++i;
        } else if (c == QLatin1Char('g')) {
            // era: not shown
        } else {
            out += c;
        }
    }
    return out;
}

QStringList LongDatePictures(std::int32_t lcid)
{
    const QLocale locale = LocaleOf(lcid);
    QStringList list;
    const QString full = WindowsPicture(locale.dateFormat(QLocale::LongFormat));
    AddUnique(list, full);
    // The same without the day of the week.
    QString plain = full;
    // The form with the comma has its own pattern because "dddd " does not match it: "dddd, MMMM
    // d, yyyy" becomes "MMMM d, yyyy". Where neither form occurs, the text stays equal to the full
    // picture and AddUnique drops it.
    plain.remove(QLatin1String("dddd, ")).remove(QLatin1String("dddd "));
    AddUnique(list, plain.trimmed());
    return list;
}

QStringList ShortDatePictures(std::int32_t lcid)
{
    const QLocale locale = LocaleOf(lcid);
    QStringList list;
    const QString shortFormat = WindowsPicture(locale.dateFormat(QLocale::ShortFormat));
    AddUnique(list, shortFormat);
    // Four-digit years and two-digit days and months.
    QString wide = shortFormat;
    // Without this test "yyyy" would match "yy" twice and grow to eight letters.
    if (!wide.contains(QLatin1String("yyyy")))
        wide.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    AddUnique(list, wide);
    QString padded = wide;
    // Doubles single letters only, as a picture that already has "dd" would get four. A short
    // format "M/d/yy" thus yields "M/d/yy", "M/d/yyyy", "MM/dd/yyyy" and finally "yyyy-MM-dd".
    if (!padded.contains(QLatin1String("dd")))
        padded.replace(QLatin1Char('d'), QLatin1String("dd"));
    if (!padded.contains(QLatin1String("MM")))
        padded.replace(QLatin1Char('M'), QLatin1String("MM"));
    AddUnique(list, padded);
    AddUnique(list, QStringLiteral("yyyy-MM-dd"));
    return list;
}

QStringList TimePictures(std::int32_t lcid)
{
    const QLocale locale = LocaleOf(lcid);
    QStringList list;
    AddUnique(list, WindowsPicture(locale.timeFormat(QLocale::LongFormat)));
    AddUnique(list, WindowsPicture(locale.timeFormat(QLocale::ShortFormat)));
    // A 24-hour picture is on offer for every locale, once only if the locale already uses it.
    AddUnique(list, QStringLiteral("HH:mm:ss"));
    return list;
}
