/*
 * Checks the helpers for time, number text, angles, NMEA sentences, string splitting, byte order,
 * colours, log lines and fast number scanning against expected values. Most tests run a table of
 * cases through one helper. Others take their reference from outside: the `date` program, printf,
 * strtod or the positions gpsd decoded from recorded logs. Output variables are often preloaded
 * with a marker value, so that a refused input can be shown to leave them alone. Tests that change
 * TZ or the numeric locale do so through scope objects, which must be created before the helper or
 * reference they are meant to affect. The scanning tests use fixed random seeds, so a failure
 * comes back with the same input on the next run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <string>

#include "foundation/FieldNumbers.h"
#include "foundation/HelperText.h"
#include "foundation/NumberScan.h"
#include "support/TestSupport.h"

namespace {

// Runs `date` with the arguments and returns its trimmed output as a number.
std::int64_t DateOutput(const QStringList& args)
{
    // Starting at -1 makes the check below fail if the run never reports an exit code.
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram(QStringLiteral("date"), args, {}, &exitCode);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns a number.
    EXPECT_EQ(exitCode, 0) << args.join(' ').toStdString();
    // Text that is no number converts to 0, so a broken `date` call shows up as a wrong expected
    // time in the calling test.
    return out.trimmed().toLongLong();
}

// Sets TZ for the lifetime of the object and restores the previous value afterwards.
class CTimeZoneScope {
public:
    explicit CTimeZoneScope(const char* zone)
    {
        // The pointer refers to the environment itself and may become invalid once setenv runs, so
        // the text is copied into m_old before TZ is changed.
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library keeps its own parsed copy of the zone. Without tzset, local time
        // conversions could go on using the previous one.
        tzset();
    }
    ~CTimeZoneScope()
    {
        // A variable that was unset must be removed again, not set to empty text, because the C
        // library treats an empty TZ differently from a missing one.
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells "TZ was unset" from "TZ was set to an empty text"; m_old is empty in both cases.
    bool m_hadOld = false;
    std::string m_old;
};

// One sentence together with the place it came from, so that a failure can name file and line.
// RecordedLogsVerify also uses the line number to choose which character to damage.
struct NmeaLine {
    QString file;
    // Counted from 1 over all lines of the file, skipped ones included.
    int line;
    QByteArray text;
};

// Sentence lines of a recorded NMEA log: comment lines skipped, CR/LF removed.
QList<NmeaLine> ReadNmeaLog(const QString& path)
{
    QList<NmeaLine> lines;
    QFile file(path);
    // A file that cannot be opened gives an empty list, not a failure here. The caller's minimum
    // count of verified sentences is what notices missing data.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    int number = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // Counted before the comment and blank lines are skipped, so the number matches what an
        // editor shows.
        ++number;
        // readLine keeps the line end. The loop removes LF, CRLF and repeated CRs alike, so that
        // the checksum digits really are the last characters.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        lines.append({QFileInfo(path).fileName(), number, line});
    }
    return lines;
}

// True for a sentence that starts with '$' or '!' and has '*' third from the end. The size is
// tested first, which keeps the index size - 3 valid. Whether the last two characters are
// hexadecimal digits is not looked at.
bool HasChecksum(const QByteArray& line)
{
    return line.size() >= 6 && line.at(line.size() - 3) == '*' && (line.startsWith('$') || line.startsWith('!'));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Time base

TEST(HelperTime, CurrentTimeHasWholeMilliseconds)
{
    const double t = GetTimeSeconds();
    const double ms = t * 1000.0;
    // The tolerance covers the precision of a double. Near 1.7e9 seconds neighbouring doubles are
    // 2^-22 s apart, about 0.00024 ms, so a whole millisecond comes back only to within a few
    // ten-thousandths.
    EXPECT_NEAR(ms, std::round(ms), 1e-3);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // Two seconds of slack allow for the clock moving on between the calls and for the fraction
    // cut off by the cast.
    EXPECT_LE(std::llabs(static_cast<long long>(t) - now), 2);
    EXPECT_LE(std::llabs(GetUnixTime() - now), 2);
}

TEST(HelperTime, MakeUtcTimeAgreesWithDate)
{
    BV_REQUIRE_PEER("date");
    struct Case {
        int day, month, year, hour, minute, second;
    };
    // Covers the ends of the signed 32-bit range: 2038-01-19 03:14:08 is 2147483648, one above the
    // maximum, and 1901-12-13 20:45:52 is -2147483648, exactly the minimum. 1850 lies below it.
    // 2024-03-31 02:30 is skipped by the clocks in much of Europe but is an ordinary time in UTC.
    const Case cases[] = {
        {1, 1, 1970, 0, 0, 0},     {31, 12, 1999, 23, 59, 59}, {29, 2, 2024, 12, 30, 15},
        {19, 1, 2038, 3, 14, 8},   {19, 1, 2038, 3, 14, 9},     {1, 1, 2100, 0, 0, 0},
        {13, 12, 1901, 20, 45, 52}, {1, 6, 1850, 6, 0, 0},     {31, 3, 2024, 2, 30, 0},
    };
    for (const Case& c : cases) {
        const QString when = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                                               c.minute, c.second);
        // With -u, `date` takes the text as UTC, so the result does not depend on the zone of the
        // machine running the test.
        const std::int64_t expected = DateOutput({QStringLiteral("-u"), QStringLiteral("-d"), when, QStringLiteral("+%s")});
        EXPECT_EQ(MakeUtcTime(c.day, c.month, c.year, c.hour, c.minute, c.second), expected) << when.toStdString();

        SYSTEMTIME st;
        st.wYear = static_cast<WORD>(c.year);
        st.wMonth = static_cast<WORD>(c.month);
        st.wDay = static_cast<WORD>(c.day);
        st.wHour = static_cast<WORD>(c.hour);
        st.wMinute = static_cast<WORD>(c.minute);
        st.wSecond = static_cast<WORD>(c.second);
        // The same weekday is given for every date and the milliseconds are as high as they go.
        // The result must still be the plain second count, so neither field may enter it: 999 ms
        // must not round up to the next second.
        st.wDayOfWeek = 5;
        st.wMilliseconds = 999;
        EXPECT_EQ(SystemTimeToUnixTime(&st), expected) << when.toStdString();
    }
    EXPECT_EQ(SystemTimeToUnixTime(nullptr), 0);
}

TEST(HelperTime, MakeLocalTimeUsesDaylightSavingOfTheDate)
{
    BV_REQUIRE_PEER("date");
    CTimeZoneScope zone("Europe/Amsterdam");
    // Dates on both sides of the spring and autumn changes, seen from winter and summer alike.
    const char* dates[] = {"2024-01-15 12:00:00", "2024-07-15 12:00:00", "2024-03-31 01:59:59",
                           "2024-03-31 03:00:00", "2024-10-27 04:00:00", "2024-10-26 23:00:00",
                           "2060-07-01 08:00:00", "1960-07-01 08:00:00"};
    for (const char* date : dates) {
        // Without -u the text is local time in the zone set above. On 2024-03-31, 01:59:59 is
        // still UTC+1 and 03:00:00 is already UTC+2, so the two are one second apart: 00:59:59 and
        // 01:00:00 UTC. An offset taken from today's date would be an hour out for half of the
        // year.
        const std::int64_t expected = DateOutput({QStringLiteral("-d"), QString::fromLatin1(date), QStringLiteral("+%s")});
        int y, mo, d, h, mi, s;
        // ASSERT, because with fewer than six fields read the remaining variables would be used
        // uninitialised.
        ASSERT_EQ(std::sscanf(date, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
        EXPECT_EQ(MakeLocalTime(d, mo, y, h, mi, s), expected) << date;
    }
}

TEST(HelperTime, UnixTimeToSystemTimeSplitsFieldsAndDayOfYear)
{
    BV_REQUIRE_PEER("date");
    // Chosen around calendar edges: 951782400 and 1709164800 are the 29 February of 2000 and 2024,
    // 1735689599 is the last second of 2024 and so day 366, and 4102444800 is the first second of
    // 2100. The value -1.5 lies before 1970.
    const double times[] = {0.0, 951782400.5, 1709164800.999, 1735689599.001, 4102444800.25, -1.5, 1700000000.123};
    for (double t : times) {
        SYSTEMTIME st;
        WORD dayOfYear = 0;
        UnixTimeToSystemTime(t, &st, &dayOfYear);
        // Floor, not a cast, since a cast cuts towards zero. For -1.5 the whole second is -2, that
        // is 23:59:58 on 31 December 1969, and the remaining half second gives 500 ms.
        const std::int64_t whole = static_cast<std::int64_t>(std::floor(t));
        const QString at = QStringLiteral("@%1").arg(whole);
        const QByteArray expected = bvtest::RunProgram(QStringLiteral("date"),
                                                       {QStringLiteral("-u"), QStringLiteral("-d"), at,
                                                        QStringLiteral("+%Y %m %d %H %M %S %j")})
                                        .trimmed();
        const QByteArray ours = QString::asprintf("%04d %02d %02d %02d %02d %02d %03d", st.wYear, st.wMonth, st.wDay,
                                                  st.wHour, st.wMinute, st.wSecond, dayOfYear)
                                    .toLatin1();
        EXPECT_EQ(ours, expected) << t;
        // The weekday is expected to stay 0 for every time, so callers cannot take it from this
        // conversion.
        EXPECT_EQ(st.wDayOfWeek, 0);
        // Rounded, because the fraction is seldom exact. The nearest double to 1735689599.001 has
        // a fraction of about 0.00099993, which truncation would turn into 0 ms instead of 1.
        const int expectedMs = static_cast<int>(std::lround((t - std::floor(t)) * 1000.0));
        EXPECT_EQ(st.wMilliseconds, expectedMs) << t;
    }
    // Time stamps of the clock convert to the same milliseconds they were made of.
    for (std::int64_t ms = 1700000000000; ms < 1700000000000 + 2000; ms += 7) {
        SYSTEMTIME st;
        // Dividing by 1000 often lands a hair below the millisecond, and the conversion has to
        // absorb that. It may not simply round, though, since 10.0129 below must give 12 and not
        // 13.
        UnixTimeToSystemTime(static_cast<double>(ms) / 1000.0, &st);
        // ASSERT stops at the first mismatch, as a systematic error would otherwise be reported a
        // few hundred times.
        ASSERT_EQ(st.wMilliseconds, ms % 1000) << ms;
    }
    // Below the millisecond is dropped, not rounded.
    SYSTEMTIME st;
    UnixTimeToSystemTime(10.0129, &st);
    EXPECT_EQ(st.wMilliseconds, 12);
    UnixTimeToSystemTime(10.0, nullptr);   // nothing to fill: no crash
}

// ---------------------------------------------------------------------------------------------
// Numbers

TEST(HelperNumbers, Rounding)
{
    struct Case {
        double x;
        int expected;
    };
    // Halves go up, towards positive infinity: 2.5 gives 3 but -2.5 gives -2. The value
    // 0.49999999999999994 catches a plain floor(x + 0.5), because that sum is rounded to 1.0 in a
    // double. Values beyond the range of int stop at its limits, and NaN gives 0.
    const Case cases[] = {{2.5, 3},   {2.4999, 2}, {-2.7, -3}, {-2.5, -2}, {-2.4, -2}, {0.0, 0},
                          {0.49999999999999994, 0}, {1e20, INT_MAX}, {-1e20, INT_MIN},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;

    // The value is scaled, rounded by the rule above and scaled back: -1.25 to one decimal is
    // -12.5, then -12, then -1.2. Negative decimals round in front of the point: 1234 with -2 is
    // 12.34, then 12, then 1200.
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.2345, 2), 1.23);
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.235, 1), 1.2);
    EXPECT_DOUBLE_EQ(RoundToDecimals(-1.25, 1), -1.2);
    EXPECT_DOUBLE_EQ(RoundToDecimals(1234.0, -2), 1200.0);

    // Only a value shortly below the next higher integer moves: 4.9 becomes 5, while 4.5 stays.
    // The integer above -3.95 is -3, which is 0.95 away, so it stays too, although -4 is close.
    EXPECT_DOUBLE_EQ(RoundUpIfNearInteger(4.95), 5.0);
    EXPECT_DOUBLE_EQ(RoundUpIfNearInteger(4.9), 5.0);
    EXPECT_DOUBLE_EQ(RoundUpIfNearInteger(4.5), 4.5);
    EXPECT_DOUBLE_EQ(RoundUpIfNearInteger(4.0), 4.0);
    EXPECT_DOUBLE_EQ(RoundUpIfNearInteger(-3.95), -3.95);
}

TEST(HelperNumbers, RoundUpToStep)
{
    struct Case {
        double x;
        int divisions;
        double expected;
    };
    // The results follow from a power of ten, at least 1 and not below x, cut into the given
    // number of steps. For 7 with 4 divisions that is 10 in steps of 2.5, giving 7.5; for 11 with
    // 2 it is 100 in steps of 50, giving 50. Values of 0.05 and 2e14 fall outside the range
    // covered and give 0, as do zero or negative divisions.
    const Case cases[] = {
        {0.05, 1, 0.0}, {0.05, 10, 0.0}, {0.1, 5, 0.2},   {7.0, 4, 7.5},    {10.0, 2, 10.0},
        {11.0, 2, 50.0}, {1.0, 1, 1.0},  {0.3, 10, 0.3},  {2345.0, 10, 3000.0}, {1e14, 1, 1e14},
        {2e14, 5, 0.0},  {5.0, 0, 0.0},  {5.0, -3, 0.0},
    };
    // The tolerance is relative to the expected value, so where 0 is expected it is 0 as well and
    // the result must be exactly 0.
    for (const Case& c : cases)
        EXPECT_NEAR(RoundUpToStep(c.x, c.divisions), c.expected, std::fabs(c.expected) * 1e-12)
            << c.x << " / " << c.divisions;
    EXPECT_EQ(RoundUpToStep(std::numeric_limits<double>::quiet_NaN(), 4), 0.0);
}

TEST(HelperNumbers, FormatDouble)
{
    struct Case {
        double x;
        int decimals;
        int trim;
        const char* expected;
    };
    // Trimming removes zeros after the decimal point and then the point itself, but not zeros of
    // the whole part: 100 with no decimals stays "100". The number of decimals is limited at both
    // ends, as 20 and -2 show. A tie that is exact in binary goes to the even digit, so -0.125
    // gives "-0.12".
    const Case cases[] = {
        {2.0, 3, 1, "2"},        {100.0, 0, 1, "100"},   {12.5, 3, 1, "12.5"},   {12.5, 3, 0, "12.500"},
        {3.14159, 2, 0, "3.14"}, {-0.125, 2, 0, "-0.12"}, {1.0, 20, 0, "1.00000000000000"},
        {7.25, -2, 0, "7"},      {1000.0, 2, 1, "1000"},  {0.000, 4, 1, "0"},
    };
    for (const Case& c : cases) {
        // Old content shows that the text is replaced, not appended to.
        QString out = QStringLiteral("old");
        FormatDouble(out, c.x, c.decimals, c.trim);
        EXPECT_EQ(out.toStdString(), c.expected) << c.x;
        EXPECT_EQ(FormatDouble(c.x, c.decimals, c.trim).toStdString(), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Latitude and longitude

TEST(HelperLatLon, FormatsInThreeStyles)
{
    struct Case {
        bool longitude;
        double value;
        int style;
        const char* expected;   // UTF-8
    };
    // Style 0 is degrees, 1 degrees and minutes, 2 degrees, minutes and seconds. Degrees have two
    // digits for latitude and three for longitude, and zero counts as N. The carry depends on the
    // printed digits: 10.99999999 has 59.9999994 minutes, which prints as 60.00000 and so becomes
    // 11°00.00000', while 10.9999999 has 59.999994 and stays at 59.99999.
    const Case cases[] = {
        {false, -52.5, 1, "S 52°30.00000'"},
        {false, -52.5, 0, "S 52.50000000"},
        {false, 52.5, 2, "N 52°30'00.0000\""},
        {false, 10.999999, 2, "N 10°59'59.9964\""},
        {false, 10.5 + 59.995 / 3600.0, 2, "N 10°30'59.9950\""},
        {false, 10.25 + 12.3456 / 3600.0, 2, "N 10°15'12.3456\""},
        {false, 0.0, 0, "N 00.00000000"},
        {false, 3.5, 1, "N 03°30.00000'"},
        {false, 10.99999999, 1, "N 11°00.00000'"},
        {false, 10.9999999, 1, "N 10°59.99999'"},
        {true, 4.25, 0, "E 004.25000000"},
        {true, -4.25, 1, "W 004°15.00000'"},
        {true, -179.999999, 2, "W 179°59'59.9964\""},
        {true, 123.5125, 2, "E 123°30'45.0000\""},
    };
    for (const Case& c : cases) {
        QString out;
        if (c.longitude)
            FormatLongitude(c.value, c.style, out);
        else
            FormatLatitude(c.value, c.style, out);
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.value << " style " << c.style;
    }
    // With a style outside those handled, the output keeps its old text, so a caller cannot rely
    // on it being cleared.
    QString untouched = QStringLiteral("keep");
    FormatLatitude(1.0, 3, untouched);
    FormatLongitude(1.0, -1, untouched);
    EXPECT_EQ(untouched, QStringLiteral("keep"));
}

TEST(HelperLatLon, ParsesTypedAndFormattedTexts)
{
    struct Case {
        bool longitude;
        const char* text;
        int style;
        double expected;
    };
    const Case cases[] = {
        {false, "S 52°30.00000'", 1, -52.5},
        {false, "-52 30", 1, -52.5},          // a typed minus negates the whole value
        {false, "N 52°30'36.0000\"", 2, 52.51},
        {false, "52 3036", 2, 52.0 + 30.0 / 60.0 + 36.0 / 3600.0},   // minutes take at most two digits
        {false, "s 12.5", 0, -12.5},
        {false, "", 1, 0.0},
        {false, "N", 2, 0.0},
        {false, "N 10°", 1, 10.0},
        {false, "N 1.5e3", 0, 0.0},            // a letter is no part of an angle: nothing read
        {true, "W 004°15.00000'", 1, -4.25},
        {true, "E 123°3045.5", 2, 0.0},        // longitude minutes of any width, but below 60
        {true, "w 1 2 3", 2, -(1.0 + 2.0 / 60.0 + 3.0 / 3600.0)},
        {true, "E 4.25", 0, 4.25},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const double v = c.longitude ? ParseLongitude(text, c.style) : ParseLatitude(text, c.style);
        // A text that is refused, an empty text and a true zero all come back as 0.0. Code that
        // must tell them apart needs ReadAngleText, tested next.
        EXPECT_NEAR(v, c.expected, 1e-12) << c.text;
    }
}

TEST(HelperLatLon, AngleTextsReadWholeOrRefused)
{
    // Every text an angle reader meets in files: the sign covers the whole value, minutes and
    // seconds stay below 60, and a text that is no angle is refused with its reason (and reads
    // as 0 through the unchecked form).
    struct Case {
        bool longitude;
        const char* text;
        // Sets how many parts are allowed at most: one for 0, two for 1, three for 2. Fewer are
        // accepted, so "52" reads in style 2, while "52 30 10" is refused in style 1. Style 3 is a
        // plain number without degrees or a limit of 90 or 180.
        int style;
        bool read;
        double expected;   // the value read, or the reason of the refusal below
        const char* reason;
    };
    // A minus and the letter S or W say the same thing and do not cancel: "S -52 30" is -52.5. A
    // minus with N or E contradicts itself and is refused. Limits are inclusive, so "90" passes
    // and "90 00.001" does not. "1e3" is a finite 1000 and fails the limit, while "1e999"
    // overflows a double and is refused for its letter instead.
    const Case cases[] = {
        {true, "-4 15.000", 1, true, -4.25, ""},
        {true, "-004°15.000'", 1, true, -4.25, ""},
        {false, "S -52 30", 1, true, -52.5, ""},
        {false, "-52 30 S", 1, true, -52.5, ""},
        {false, "52 30.000S", 1, true, -52.5, ""},
        {false, "s52.5", 0, true, -52.5, ""},
        {false, "N 52 30 15.25", 2, true, 52.0 + 30.0 / 60.0 + 15.25 / 3600.0, ""},
        {false, "52:30:15.25N", 2, true, 52.0 + 30.0 / 60.0 + 15.25 / 3600.0, ""},
        {false, "52 3036", 2, true, 52.0 + 30.0 / 60.0 + 36.0 / 3600.0, ""},
        {false, "+52 30", 1, true, 52.5, ""},
        {false, "52", 2, true, 52.0, ""},
        {false, "90", 1, true, 90.0, ""},
        {true, "W 180 00.000", 1, true, -180.0, ""},
        {true, "E 004\u00B015'00.0000\"", 2, true, 4.25, ""},
        {false, "52 75.000", 1, false, 0.0, "minutes of 60 or more"},
        {false, "52 30 60", 2, false, 0.0, "seconds of 60 or more"},
        {false, "52-30-00", 2, false, 0.0, "a sign that is not before the degrees"},
        {false, "52 -30", 1, false, 0.0, "a sign that is not before the degrees"},
        {false, "52x30.000", 1, false, 0.0, "a character that is no part of an angle"},
        {false, "Depth", 1, false, 0.0, "a character that is no part of an angle"},
        {false, "N/A", 1, false, 0.0, "a character that is no part of an angle"},
        {false, "nan", 0, false, 0.0, "a character that is no part of an angle"},
        {false, "1e999", 0, false, 0.0, "a character that is no part of an angle"},
        {false, "", 1, false, 0.0, "no angle"},
        {false, "N", 1, false, 0.0, "no angle"},
        {false, "N -52 30", 1, false, 0.0, "a minus sign with the hemisphere letter N or E"},
        {false, "N 52 30 S", 1, false, 0.0, "more than one hemisphere letter"},
        {false, "52 30 E", 1, false, 0.0, "a character that is no part of an angle"},
        {false, "52 30 10", 1, false, 0.0, "more parts than the coordinate format has"},
        {false, "52.5 30", 1, false, 0.0, "a fraction in a part that another follows"},
        {false, "52 30..5", 1, false, 0.0, "a part that is no number"},
        {false, "90 00.001", 1, false, 0.0, "beyond 90 degrees"},
        {true, "181", 0, false, 0.0, "beyond 180 degrees"},
        // A plain number in exponent form (numpy's savetxt) is that many degrees in every style;
        // a letter E after a number that is not one whole is the hemisphere.
        {true, "4.5e0", 0, true, 4.5, ""},
        {true, "-4.5e0", 0, true, -4.5, ""},
        {false, "5.210000000000000000e+01", 0, true, 52.1, ""},
        {false, " 5.21E1 ", 1, true, 52.1, ""},
        {true, "+4.5e-0", 2, true, 4.5, ""},
        {true, "4.5E", 0, true, 4.5, ""},
        {true, "4.5e", 0, true, 4.5, ""},
        {true, "10e", 0, true, 10.0, ""},
        {true, "1e3", 0, false, 0.0, "beyond 180 degrees"},
        {false, "-9.1e1", 0, false, 0.0, "beyond 90 degrees"},
        {true, "4.5e0W", 0, false, 0.0, "more after the hemisphere letter"},
        {false, "5816546.501", 3, true, 5816546.501, ""},   // grid style: a plain number
        {false, "12 5", 3, false, 0.0, "no number"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Both readers run on every text, so the simple form cannot drift away from the checked
        // one.
        const double unchecked = c.longitude ? ParseLongitude(text, c.style) : ParseLatitude(text, c.style);
        EXPECT_NEAR(unchecked, c.expected, 1e-12) << c.text;
        // A marker no case expects. On refusal it must still be there, which shows that the reader
        // writes its output only on success.
        double value = 1234.5;
        QString why;
        EXPECT_EQ(ReadAngleText(text, c.style, c.longitude, value, &why), c.read) << c.text;
        EXPECT_NEAR(value, c.read ? c.expected : 1234.5, 1e-12) << c.text;
        // The reason is compared on success too, where it has to stay empty.
        EXPECT_EQ(why, QString::fromLatin1(c.reason)) << c.text;
    }
}

TEST(HelperLatLon, FormattedTextsReadBack)
{
    // Every style reads back to within its printed resolution.
    const double resolution[] = {0.5e-8, 0.5e-5 / 60.0, 0.5e-4 / 3600.0};
    // The three resolutions are half of the last printed digit in degrees: eight decimals of a
    // degree, five of a minute divided by 60, four of a second divided by 3600.
    for (int style = 0; style <= 2; ++style) {
        // The uneven step gives different minutes and seconds each time and covers both
        // hemispheres; doubling the value for longitude spans almost -180 to 180.
        for (double v = -89.987654321; v < 90.0; v += 7.3210987) {
            QString text;
            FormatLatitude(v, style, text);
            // One percent above half a digit leaves room for rounding in the arithmetic, yet one
            // wrong last digit would still fail.
            EXPECT_NEAR(ParseLatitude(text, style), v, resolution[style] * 1.01) << text.toStdString();
            FormatLongitude(v * 2.0, style, text);
            EXPECT_NEAR(ParseLongitude(text, style), v * 2.0, resolution[style] * 1.01) << text.toStdString();
        }
    }
}

TEST(HelperLatLon, MinutesAndSecondsCarryOnlyWherePrintedDigitsReachSixty)
{
    // Around every carry: seconds of 59.99 to 59.99999 after 30' and after 59' (into the next
    // degree), minutes of 59.99 to 59.999999 (into the next degree), both hemispheres, each style.
    // Every text reads back, through the one angle reader, to within half its last digit.
    struct Case {
        bool longitude;
        int degrees;   // its sign is the sign of the whole angle
        double minutes, seconds;
        // The expected text for each style, indexed by the style number.
        const char16_t* shown[3];
    };
    // Each style must decide on the carry from its own digits. For 52°30'59.9999" style 2 can show
    // the seconds as they are, but in style 1 the minutes are 30.9999983, which rounds to
    // 31.00000. Carrying before rounding, or in one style on behalf of another, would break some
    // of these rows.
    const Case cases[] = {
        {false, 52, 30, 59.99, {u"N 52.51666389", u"N 52°30.99983'", u"N 52°30'59.9900\""}},
        {false, 52, 30, 59.9999, {u"N 52.51666664", u"N 52°31.00000'", u"N 52°30'59.9999\""}},
        {false, 52, 30, 59.99995, {u"N 52.51666665", u"N 52°31.00000'", u"N 52°31'00.0000\""}},
        {false, 52, 30, 59.99999, {u"N 52.51666666", u"N 52°31.00000'", u"N 52°31'00.0000\""}},
        {true, 4, 59, 59.99, {u"E 004.99999722", u"E 004°59.99983'", u"E 004°59'59.9900\""}},
        {true, 4, 59, 59.9999, {u"E 004.99999997", u"E 005°00.00000'", u"E 004°59'59.9999\""}},
        {true, 4, 59, 59.99995, {u"E 004.99999999", u"E 005°00.00000'", u"E 005°00'00.0000\""}},
        {true, 4, 59, 59.99999, {u"E 005.00000000", u"E 005°00.00000'", u"E 005°00'00.0000\""}},
        {false, -52, 30, 59.99, {u"S 52.51666389", u"S 52°30.99983'", u"S 52°30'59.9900\""}},
        {false, -52, 30, 59.9999, {u"S 52.51666664", u"S 52°31.00000'", u"S 52°30'59.9999\""}},
        {false, -52, 30, 59.99995, {u"S 52.51666665", u"S 52°31.00000'", u"S 52°31'00.0000\""}},
        {false, -52, 30, 59.99999, {u"S 52.51666666", u"S 52°31.00000'", u"S 52°31'00.0000\""}},
        {true, -179, 59, 59.99, {u"W 179.99999722", u"W 179°59.99983'", u"W 179°59'59.9900\""}},
        {true, -179, 59, 59.9999, {u"W 179.99999997", u"W 180°00.00000'", u"W 179°59'59.9999\""}},
        {true, -179, 59, 59.99995, {u"W 179.99999999", u"W 180°00.00000'", u"W 180°00'00.0000\""}},
        {true, -179, 59, 59.99999, {u"W 180.00000000", u"W 180°00.00000'", u"W 180°00'00.0000\""}},
        {false, 10, 59.99, 0, {u"N 10.99983333", u"N 10°59.99000'", u"N 10°59'59.4000\""}},
        {false, 10, 59.9999, 0, {u"N 10.99999833", u"N 10°59.99990'", u"N 10°59'59.9940\""}},
        {false, 10, 59.99999, 0, {u"N 10.99999983", u"N 10°59.99999'", u"N 10°59'59.9994\""}},
        {false, 10, 59.999995, 0, {u"N 10.99999992", u"N 11°00.00000'", u"N 10°59'59.9997\""}},
        {false, 10, 59.999999, 0, {u"N 10.99999998", u"N 11°00.00000'", u"N 10°59'59.9999\""}},
        {true, 179, 59.99, 0, {u"E 179.99983333", u"E 179°59.99000'", u"E 179°59'59.4000\""}},
        {true, 179, 59.9999, 0, {u"E 179.99999833", u"E 179°59.99990'", u"E 179°59'59.9940\""}},
        {true, 179, 59.99999, 0, {u"E 179.99999983", u"E 179°59.99999'", u"E 179°59'59.9994\""}},
        {true, 179, 59.999995, 0, {u"E 179.99999992", u"E 180°00.00000'", u"E 179°59'59.9997\""}},
        {true, 179, 59.999999, 0, {u"E 179.99999998", u"E 180°00.00000'", u"E 179°59'59.9999\""}},
        {false, -89, 59.99, 0, {u"S 89.99983333", u"S 89°59.99000'", u"S 89°59'59.4000\""}},
        {false, -89, 59.9999, 0, {u"S 89.99999833", u"S 89°59.99990'", u"S 89°59'59.9940\""}},
        {false, -89, 59.99999, 0, {u"S 89.99999983", u"S 89°59.99999'", u"S 89°59'59.9994\""}},
        {false, -89, 59.999995, 0, {u"S 89.99999992", u"S 90°00.00000'", u"S 89°59'59.9997\""}},
        {false, -89, 59.999999, 0, {u"S 89.99999998", u"S 90°00.00000'", u"S 89°59'59.9999\""}},
    };
    const double halfDigit[] = {0.5e-8, 0.5e-5 / 60.0, 0.5e-4 / 3600.0};
    for (const Case& c : cases) {
        // The size is built first and the sign applied afterwards, because minutes and seconds
        // lead away from zero in both hemispheres. Adding 30 minutes straight to -52 would give
        // -51.5 instead of -52.5.
        const double magnitude = std::abs(c.degrees) + c.minutes / 60.0 + c.seconds / 3600.0;
        const double value = c.degrees < 0 ? -magnitude : magnitude;
        for (int style = 0; style <= 2; ++style) {
            QString text;
            if (c.longitude)
                FormatLongitude(value, style, text);
            else
                FormatLatitude(value, style, text);
            EXPECT_EQ(text.toStdString(), QString::fromUtf16(c.shown[style]).toStdString())
                << c.degrees << " " << c.minutes << " " << c.seconds;
            double back = 1234.5;
            QString why;
            // Texts that carried to the very limit, such as S 90°00.00000' and W 180°00.00000',
            // must be accepted as well.
            EXPECT_TRUE(ReadAngleText(text, style, c.longitude, back, &why)) << text.toStdString() << ": "
                                                                              << why.toStdString();
            EXPECT_LE(std::fabs(back - value), halfDigit[style] * (1.0 + 1e-6)) << text.toStdString();
        }
    }
}

TEST(HelperLatLon, NmeaFieldConversions)
{
    // Degrees are multiplied by 100 and the minutes added: 0.2741666 of a degree is 16.45 minutes,
    // so 49.2741666 gives 4900 + 16.45 = 4916.45. The sign is dropped in this direction, as the
    // field leaves it to the hemisphere letter, but NmeaToDegrees keeps a sign it is given.
    EXPECT_DOUBLE_EQ(DegreesToNmea(49.274166666666666), 4916.45);
    EXPECT_DOUBLE_EQ(DegreesToNmea(-123.18533333333333), 12311.12);
    EXPECT_NEAR(NmeaToDegrees(4916.45), 49.274166666666666, 1e-12);
    EXPECT_NEAR(NmeaToDegrees(12311.12), 123.18533333333333, 1e-12);
    EXPECT_NEAR(NmeaToDegrees(-4916.45), -49.274166666666666, 1e-12);
    EXPECT_DOUBLE_EQ(NmeaToDegrees(0.0), 0.0);
    // Positive values only, since the sign does not survive DegreesToNmea.
    for (double v = 0.0; v < 180.0; v += 3.123456789)
        EXPECT_NEAR(NmeaToDegrees(DegreesToNmea(v)), v, 1e-11);
}

// The one checked reading of number fields: the whole field, finite, a sign only where allowed;
// out is left alone on false.
TEST(HelperText, FieldNumbersAreReadWholeOrNotAtAll)
{
    struct Case {
        const char* field;
        bool signAllowed;
        bool read;
        double value;
    };
    // Nothing may be left over on either side: a blank, a second point or a trailing letter
    // refuses the whole field. "nan", "inf" and "0x10", which strtod would take, are refused as
    // well, and so is "1e999" because it overflows.
    const Case numbers[] = {
        {"12.5", true, true, 12.5},    {"-12.5", true, true, -12.5}, {"+12.5", true, true, 12.5},
        {"1e3", true, true, 1000.0},   {".5", true, true, 0.5},      {"-12.5", false, false, 0},
        {"+12.5", false, false, 0},    {"", true, false, 0},         {" 12.5", true, false, 0},
        {"12.5 ", true, false, 0},     {"12.5x", true, false, 0},    {"x12.5", true, false, 0},
        {"1.2.3", true, false, 0},     {"+-1", true, false, 0},      {"--1", true, false, 0},
        {"nan", true, false, 0},       {"inf", true, false, 0},      {"1e999", true, false, 0},
        {"0x10", true, false, 0},      {"+", true, false, 0},        {"-", true, false, 0},
    };
    for (const Case& c : numbers) {
        // The marker differs from every expected value, so a write on refusal would show.
        double out = -7.0;
        EXPECT_EQ(ReadFieldNumber(c.field, out, c.signAllowed), c.read) << c.field;
        EXPECT_EQ(out, c.read ? c.value : -7.0) << c.field;
    }
    // The last case has twenty digits and does not fit a 64-bit integer. It must be refused, not
    // cut to the largest value.
    const Case integers[] = {
        {"42", true, true, 42},   {"-42", true, true, -42}, {"+42", true, true, 42}, {"-42", false, false, 0},
        {"4.2", true, false, 0},  {"42x", true, false, 0},  {"", true, false, 0},    {"99999999999999999999", true, false, 0},
    };
    for (const Case& c : integers) {
        long out = -7;
        EXPECT_EQ(ReadFieldInteger(c.field, out, c.signAllowed), c.read) << c.field;
        EXPECT_EQ(out, c.read ? static_cast<long>(c.value) : -7) << c.field;
    }
    // The field readers above refuse blanks, so a caller that allows padding trims first. Text of
    // blanks alone becomes empty, which those readers refuse in turn.
    EXPECT_EQ(TrimBlanks(" \t12.5 \t"), "12.5");
    EXPECT_EQ(TrimBlanks("   "), "");
}

// NMEA position fields: ddmm.mmm / dddmm.mmm without a sign, minutes below 60, within the limit.
TEST(HelperLatLon, NmeaDegreesAreReadWholeOrNotAtAll)
{
    struct Case {
        const char* field;
        // Largest angle accepted, in whole degrees: 90 for latitude, 180 for longitude.
        double limit;
        bool read;
        double degrees;
    };
    // The last two digits before the point are minutes and whatever stands in front of them is
    // degrees: "415" is 4°15' and "30.0" is 0°30'. "4960.000" is refused for its 60 minutes,
    // although it could be read as 50 degrees. An exponent or a leading point is refused here,
    // while ReadFieldNumber takes both.
    const Case cases[] = {
        {"5230.000", 90, true, 52.5},    {"00415.000", 180, true, 4.25},  {"415", 180, true, 4.25},
        {"30.0", 90, true, 0.5},         {"9000.000", 90, true, 90.0},    {"18000", 180, true, 180.0},
        {"4960.000", 90, false, 0},      {"-5230.000", 90, false, 0},     {"+5230.000", 90, false, 0},
        {"9000.001", 90, false, 0},      {"18000.01", 180, false, 0},     {"", 90, false, 0},
        {"ABC", 90, false, 0},           {"xx300.000", 180, false, 0},    {"5230.000x", 90, false, 0},
        {".5", 90, false, 0},            {"5230.0.0", 90, false, 0},      {"5.23e3", 90, false, 0},
        {" 5230.000", 90, false, 0},
    };
    for (const Case& c : cases) {
        double out = -7.0;
        EXPECT_EQ(ReadNmeaDegrees(c.field, c.limit, out), c.read) << c.field;
        if (c.read)
            EXPECT_NEAR(out, c.degrees, 1e-12) << c.field;
        else
            EXPECT_EQ(out, -7.0) << c.field;
    }
}

// The positions gpsd decoded from the same recordings are the reference for the field conversion.
TEST(HelperLatLon, NmeaPositionsAgreeWithGpsdDecoding)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_SHARED_DATA(folder);
    int compared = 0;
    const QStringList checks = QDir(folder).entryList({QStringLiteral("*.log.chk")});
    for (const QString& name : checks) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The check files mix sentences with the JSON reports decoded from them, so each report is
        // compared with the last sentence read before it.
        QByteArray lastSentence;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.startsWith('$')) {
                lastSentence = line;
                continue;
            }
            if (!line.startsWith('{') || lastSentence.isEmpty())
                continue;
            const QJsonObject tpv = QJsonDocument::fromJson(line).object();
            // Only reports of class TPV that carry a latitude hold a position to compare.
            if (tpv.value(QStringLiteral("class")).toString() != QStringLiteral("TPV") || !tpv.contains(QStringLiteral("lat")))
                continue;
            const QList<QByteArray> f = lastSentence.split(',');
            // Skips the '$' and the two-letter talker, so "$GPGGA" and "$GNGGA" both give "GGA".
            const QByteArray type = lastSentence.mid(3, 3);
            // Index of the latitude field, which differs per sentence type. The hemisphere letter,
            // the longitude and its letter follow directly after it; -1 marks a type without a
            // position to read.
            int latIndex = -1;
            if (type == "GGA")
                latIndex = 2;
            else if (type == "RMC")
                latIndex = 3;
            else if (type == "GLL")
                latIndex = 1;
            // Four fields are needed from latIndex on, so the highest index used below is latIndex
            // + 3. For GLL that means at least five fields.
            if (latIndex < 0 || f.size() < latIndex + 4 || f[latIndex].isEmpty())
                continue;
            const double lat = NmeaToDegrees(f[latIndex].toDouble()) * (f[latIndex + 1] == "S" ? -1.0 : 1.0);
            const double lon = NmeaToDegrees(f[latIndex + 2].toDouble()) * (f[latIndex + 3] == "W" ? -1.0 : 1.0);
            // gpsd may report the fix of an earlier sentence of the cycle: compare only where they name the same fix.
            if (std::fabs(lat - tpv.value(QStringLiteral("lat")).toDouble()) > 1e-4)
                continue;
            // The filter above looks at the latitude alone and only to 1e-4 degrees. What passes
            // has to agree to 1e-9 degrees, about a tenth of a millimetre on the ground.
            EXPECT_NEAR(lat, tpv.value(QStringLiteral("lat")).toDouble(), 1e-9) << lastSentence.constData();
            EXPECT_NEAR(lon, tpv.value(QStringLiteral("lon")).toDouble(), 1e-9) << lastSentence.constData();
            // And back to the field text at the precision the receiver sent.
            const int decimals = static_cast<int>(f[latIndex].size() - f[latIndex].indexOf('.') - 1);
            EXPECT_EQ(FormatDouble(DegreesToNmea(lat), decimals, 0).toLatin1(),
                      QByteArray::number(f[latIndex].toDouble(), 'f', decimals))
                << lastSentence.constData();
            ++compared;
        }
    }
    // Without a minimum, the test would pass even if every report were filtered out.
    EXPECT_GT(compared, 50);
}

// ---------------------------------------------------------------------------------------------
// NMEA checksums

TEST(HelperNmea, ChecksumRules)
{
    struct Case {
        const char* sentence;
        bool expected;
    };
    // The sum is the XOR of the characters between the leading one and the '*'. For "GPHDT,,T" the
    // two commas cancel and so do the two Ts, leaving G ^ P ^ H ^ D = 0x47 ^ 0x50 ^ 0x48 ^ 0x44 =
    // 0x1B. The all lower-case sentence has the same sum, as the case bit of its six letters
    // cancels out.
    const Case cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", false},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n", false},
        {"$GPHDT,,T*1B", true},
        {"$gphdt,,t*1b", true},
        {"$GPHDT,,T*1b", true},          // the reader takes either case
        {"$GPHDT,,T*1G", false},
        {"$GPHDT,,T", true},              // no checksum to test
        {"$GPHD", false},                 // shorter than 6 characters
        {"", false},
        {"$A,*00", false},
    };
    for (const Case& c : cases) {
        // The four overloads must give the same verdict for every sentence, including the ones
        // with a line end.
        EXPECT_EQ(VerifySentenceChecksum(c.sentence), c.expected) << c.sentence;
        EXPECT_EQ(VerifySentenceChecksum(std::string(c.sentence)), c.expected) << c.sentence;
        EXPECT_EQ(VerifySentenceChecksum(QByteArray(c.sentence)), c.expected) << c.sentence;
        EXPECT_EQ(VerifySentenceChecksum(QString::fromLatin1(c.sentence)), c.expected) << c.sentence;
    }
    EXPECT_FALSE(VerifySentenceChecksum(static_cast<const char*>(nullptr)));

    // The leading character does not enter the sum; every placeholder is replaced.
    std::string a = "$GPHDT,,T***";
    std::string b = "!GPHDT,,T***";
    InsertSentenceChecksum(a);
    InsertSentenceChecksum(b);
    EXPECT_EQ(a, "$GPHDT,,T*1B");
    EXPECT_EQ(b, "!GPHDT,,T*1B");
    // The sum covers everything up to the last placeholder, with the stars of the earlier one
    // still in it: "PXXX," gives 0x24, three stars make it 0x0E, the comma 0x22 and the A 0x63.
    // The same digits then go into both places.
    char buffer[] = "$PXXX,***,A***";
    InsertSentenceChecksum(buffer);
    EXPECT_STREQ(buffer, "$PXXX,*63,A*63");
    // The letter is U+00E9 in the wide text and the single byte 0xE9 in the narrow one, so both
    // must give the same digits. Summing its UTF-8 bytes instead would give another result.
    QString wide = QStringLiteral("$GPTXT,\u00E9***");
    InsertSentenceChecksum(wide);
    QByteArray narrow = QByteArray("$GPTXT,\xE9***");
    InsertSentenceChecksum(narrow);
    EXPECT_EQ(wide.right(3).toLatin1(), narrow.right(3));
    EXPECT_TRUE(VerifySentenceChecksum(wide));
    // With nothing but a placeholder there is no sentence to sum, and the text stays as it is.
    std::string tiny = "***";
    InsertSentenceChecksum(tiny);
    EXPECT_EQ(tiny, "***");
}

TEST(HelperNmea, RecordedLogsVerify)
{
    const QString folder = bvtest::SharedTestData(QStringLiteral("nmea"));
    BV_REQUIRE_SHARED_DATA(folder);
    int verified = 0;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.log")})) {
        // This one log is allowed to hold sentences that do not verify; in the others every
        // checksum must be right.
        const bool fuzzy = name == QStringLiteral("nmea-fuzzy-cases.log");
        for (const NmeaLine& l : ReadNmeaLog(folder + QLatin1Char('/') + name)) {
            const std::string where = (l.file + QLatin1Char(':') + QString::number(l.line)).toStdString();
            const bool ok = VerifySentenceChecksum(l.text);
            // The wide overload must agree for every line, even for those without a checksum,
            // before such lines are skipped.
            EXPECT_EQ(VerifySentenceChecksum(AnsiToUnicode(l.text)), ok) << where;
            if (!HasChecksum(l.text))
                continue;
            // Recomputing the checksum over a placeholder gives the recorded digits.
            QByteArray rebuilt = l.text.left(l.text.size() - 3) + "***";
            InsertSentenceChecksum(rebuilt);
            // Compared without regard to case, because a recorded checksum may use lower-case
            // digits.
            const bool same = rebuilt.toUpper() == l.text.toUpper();
            EXPECT_EQ(ok, same) << where;
            if (!fuzzy) {
                EXPECT_TRUE(ok) << where;
            }
            if (!ok)
                continue;
            ++verified;
            // Any single changed character inside the sentence is caught.
            QByteArray damaged = l.text;
            // Gives a position from 1 to size - 4, after the leading character and before the '*'
            // at size - 3. With 20 characters that is 1 to 16. HasChecksum guarantees at least 6
            // characters, so the divisor is 2 or more. Using the line number spreads the damage
            // over different places in the log.
            const qsizetype pos = 1 + (l.line % (damaged.size() - 4));
            // Flipping one bit of one character flips the same bit of the XOR sum, so the recorded
            // digits can no longer match.
            damaged[pos] = static_cast<char>(damaged[pos] ^ 0x01);
            EXPECT_FALSE(VerifySentenceChecksum(damaged)) << where;
        }
    }
    EXPECT_GT(verified, 3000);
}

TEST(HelperNmea, FixQualityAndChannelCodes)
{
    // Indexed by the quality number of the GGA sentence. The codes are not passed through
    // unchanged: 4 and 5 change places, 3 becomes 1 and 9 becomes 2. A number outside the table,
    // such as -1, gives 1 and not 0.
    const int fix[] = {0, 1, 2, 1, 5, 4, 0, 1, 1, 2, 1};
    for (int q = 0; q <= 10; ++q)
        EXPECT_EQ(FixQualityFromGga(q), fix[q]) << q;
    EXPECT_EQ(FixQualityFromGga(-1), 1);

    // Upper and lower case differ: 'P' is 6 but 'p' is 0, the result for any unknown code. '3' and
    // '5' share channel 5.
    const struct {
        char code;
        int channel;
    } channels[] = {{'1', 1}, {'2', 2}, {'3', 5}, {'5', 5}, {'P', 6}, {'S', 7}, {'4', 0}, {'p', 0}, {'\0', 0}};
    for (const auto& c : channels) {
        EXPECT_EQ(ChannelFromCode(c.code), c.channel) << c.code;
        EXPECT_EQ(ChannelFromCode(QChar(c.code)), c.channel) << c.code;
    }
    EXPECT_EQ(ChannelFromCode(QChar(0x0150)), 0);   // low byte is 'P', but it is another character
}

// ---------------------------------------------------------------------------------------------
// Text

// Text read from a file as a message quotes it: printable, short, a few samples. Every control
// or format character and every byte of no UTF-8 character is shown as U+FFFD, a long run cut
// with an ellipsis within the length asked, letters of other scripts kept whole.
TEST(HelperTextSample, FileTextIsQuotedShortAndPrintable)
{
    using namespace std::string_literals;
    const struct {
        // A std::string and not a char pointer, since one sample holds a zero byte that would end
        // a C string early.
        std::string bytes;
        // Longest result in characters, the ellipsis included: with 20 allowed, 21 characters
        // become 19 and the ellipsis. A character outside the basic plane counts once although it
        // takes two UTF-16 units, as the sample with a limit of 3 shows.
        qsizetype most;
        QString shown;
    } samples[] = {
        {"$GPGGA", 20, QStringLiteral("$GPGGA")},
        {"", 20, QString()},
        {"12345678901234567890", 20, QStringLiteral("12345678901234567890")},
        {"123456789012345678901", 20, QStringLiteral("1234567890123456789\u2026")},
        {"$$$33@@@HHKKMM\x01\x02OOQQSSUUWWYY[[]]__aacceeggiikkmm", 20, QStringLiteral("$$$33@@@HHKKMM\uFFFD\uFFFDOOQ\u2026")},
        {"a\tb\r\nc\x7f" "d\0e"s, 20, QStringLiteral("a\uFFFDb\uFFFD\uFFFDc\uFFFDd\uFFFDe")},
        {"\xd6\x16\xcc!\x11\xff", 20, QStringLiteral("\uFFFD\uFFFD\uFFFD!\uFFFD\uFFFD")},
        {"Tr\xc3\xb8ndelag \xe2\x80\xae" "evil", 20, QStringLiteral("Tr\u00f8ndelag \uFFFDevil")},
        {"\xf0\x9f\x8c\x8a" "wave", 3, QStringLiteral("\U0001F30Aw\u2026")},
        {std::string(100000, '\x16'), 16, QString(15, QChar(0xFFFD)) + QChar(0x2026)},
    };
    for (const auto& c : samples) {
        // Cut to 40 bytes, because one sample is 100000 bytes long and would flood the failure
        // message.
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(TextSample(c.bytes, c.most), c.shown);
    }
    // At most three samples are written out and the rest is only counted. Each one goes through
    // the same cleaning and is cut to 20 characters, so the long sample keeps "1 ", 17 further
    // characters and the ellipsis.
    const struct {
        QStringList samples;
        QString listed;
    } lists[] = {
        {{}, QString()},
        {{QStringLiteral("2 $GPGLL")}, QStringLiteral("2 $GPGLL")},
        {{QStringLiteral("2 $GPGLL"), QStringLiteral("1 $SDDBT"), QStringLiteral("1 $GPGSV")},
         QStringLiteral("2 $GPGLL, 1 $SDDBT, 1 $GPGSV")},
        {{QStringLiteral("2 $GPGLL"), QStringLiteral("1 $SDDBT"), QStringLiteral("1 $GPGSV"), QStringLiteral("1 $GPGSA"),
          QStringLiteral("1 $GPZDA")},
         QStringLiteral("2 $GPGLL, 1 $SDDBT, 1 $GPGSV and 2 more")},
        {{QStringLiteral("1 !!!''\x01\x02"), QStringLiteral("1 $$$33@@@HHKKMMOOQQSSUUWW")},
         QStringLiteral("1 !!!''\uFFFD\uFFFD, 1 $$$33@@@HHKKMMOOQ\u2026")},
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(c.listed.toStdString());
        EXPECT_EQ(TextSamples(c.samples), c.listed);
    }
}

TEST(HelperTextSplit, SplitString)
{
    struct Case {
        const char* text;
        const char* delimiters;
        QList<QByteArray> fields;
    };
    // Every delimiter starts a new field, even at the end, so "a,," has three fields. A line that
    // is empty before its first CR or LF has none, not one empty field. Each character of the
    // delimiter text separates on its own, and with an empty delimiter text the line stays whole.
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {}},
        {"a,b\r\nc,d,e", ",", {"a", "b"}},
        {"a,b\nc", ",", {"a", "b"}},
        {"\r\nx", ",", {}},
        {"one", ",", {"one"}},
        {"a,,", ",", {"a", "", ""}},
        {"a,", ",", {"a", ""}},
        {",a", ",", {"", "a"}},
        {"$GPGGA,1*2", ",*", {"$GPGGA", "1", "2"}},
        {"x y", "", {"x y"}},
    };
    for (const Case& c : cases) {
        // A separate copy per case, because SplitString writes into the text it is given.
        QByteArray text(c.text);
        int count = -1;
        char** fields = SplitString(text.data(), c.delimiters, &count);
        ASSERT_NE(fields, nullptr);
        // ASSERT, because a wrong count would make the loop below read past the fields.
        ASSERT_EQ(count, c.fields.size()) << c.text;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(QByteArray(fields[i]), c.fields[i]) << c.text << " field " << i;
        // The list ends with a null pointer, so it can also be walked without the count.
        EXPECT_EQ(fields[count], nullptr);
        FreeSplitString(fields);
    }
    // The text is cut in place at its first CR or LF.
    char line[] = "a,b\r\nc";
    int count = 0;
    FreeSplitString(SplitString(line, ",", &count));
    // The comma is still there: the fields are not made by putting terminators into the line, only
    // the line end is cut off.
    EXPECT_STREQ(line, "a,b");
    // Even a null text gives a list that holds just the closing null pointer, and it has to be
    // freed like any other.
    char** none = SplitString(nullptr, ",", &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(none[0], nullptr);
    FreeSplitString(none);
    FreeSplitString(nullptr);
}

TEST(HelperTextSplit, TokensAndOptions)
{
    // Unlike SplitString, neighbouring delimiters count as one and leading ones are skipped, so
    // token 1 of "a;;b;c" is "b". An index that is negative or too high empties the output instead
    // of leaving the old text.
    const struct {
        const char* list;
        int index;
        const char* delimiters;
        const char* expected;
    } tokens[] = {{"a;;b;c", 1, ";", "b"}, {";;a", 0, ";", "a"}, {"a b,c", 2, " ,", "c"},
                  {"a;b", 2, ";", ""},     {"", 0, ";", ""},    {"a;b", -1, ";", ""}};
    for (const auto& t : tokens) {
        QString out = QStringLiteral("old");
        GetToken(QString::fromLatin1(t.list), out, t.index, QString::fromLatin1(t.delimiters));
        EXPECT_EQ(out.toStdString(), t.expected) << t.list << " #" << t.index;
    }

    // Tokens are searched in order and the first one starting with the key wins. An empty
    // separator text falls back to ';', as most rows use it. The default is returned when no token
    // matches, and also for an empty list or an empty key.
    const struct {
        const char* list;
        const char* key;
        const char* def;
        const char* separators;
        const char* expected;
    } options[] = {
        {"Baud=9600;Port=5", "Port", "", "", "5"},
        {"PortName=COM1;Port=5", "Port", "", "", "COM1"},       // the key matches as a prefix
        {"a=1;b = x = 2 ;c", "b", "", "", "2"},                 // after the last "=", trimmed
        {"a=1;flag;c=3", "flag", "", "", "flag"},               // no "=": the whole token
        {"a=1;b=2", "c", "def", "", "def"},
        {"a=1;b=2", "B", "def", "", "def"},                     // with case
        {"a=1,b=2", "b", "", ",", "2"},
        {"", "a", "def", "", "def"},
        {"a=1", "", "def", "", "def"},
    };
    for (const auto& o : options) {
        QString out = QStringLiteral("old");
        GetOptionString(QString::fromLatin1(o.list), out, QString::fromLatin1(o.key), QString::fromLatin1(o.def),
                        QString::fromLatin1(o.separators));
        EXPECT_EQ(out.toStdString(), o.expected) << o.list << " / " << o.key;
    }
    EXPECT_DOUBLE_EQ(GetOptionDouble(QStringLiteral("gain=2.5;offset=-0.25"), QStringLiteral("offset"), 9.0), -0.25);
    // A key with nothing after the "=" counts as missing and gives the default. Text that is
    // present but no number gives 0.0 instead, so the default does not protect against bad values.
    EXPECT_DOUBLE_EQ(GetOptionDouble(QStringLiteral("gain=;x=1"), QStringLiteral("gain"), 9.0), 9.0);
    EXPECT_DOUBLE_EQ(GetOptionDouble(QStringLiteral("gain=abc"), QStringLiteral("gain"), 9.0), 0.0);
    EXPECT_EQ(GetOptionLong(QStringLiteral("units=9002;p=1"), QStringLiteral("units"), 9001), 9002);
    EXPECT_EQ(GetOptionLong(QStringLiteral("p=1"), QStringLiteral("units"), 9001), 9001);
    EXPECT_EQ(GetOptionLong(QStringLiteral("units=012"), QStringLiteral("units"), 0), 12);   // base 10, not octal
}

TEST(HelperTextSplit, NumericCharactersAndCodePages)
{
    // Only digits, points and signs survive, and their order is kept without any check that a
    // number results. Note that "15.5e3" loses its e and turns into "15.53", so this is not for
    // text with exponents.
    QString wide = QStringLiteral("N 52°30.5' x-1+2");
    EXPECT_EQ(KeepNumericCharacters(wide), QStringLiteral("5230.5-1+2"));
    EXPECT_EQ(wide, QStringLiteral("5230.5-1+2"));
    char narrow[] = "E 004\xB0 15.5e3";
    // Comparing char pointers here compares addresses: the function works in place and returns the
    // buffer it was given.
    EXPECT_EQ(KeepNumericCharacters(narrow), narrow);
    EXPECT_STREQ(narrow, "00415.53");
    EXPECT_EQ(KeepNumericCharacters(static_cast<char*>(nullptr)), nullptr);

    // The euro sign becomes byte 0x80, which is its place in Windows-1252; Latin-1 has no such
    // character. That fixes which 8-bit code page the ANSI conversions use on every platform.
    const QString text = QStringLiteral("Zürich € 5°");
    EXPECT_EQ(UnicodeToAnsi(text), QByteArray("Z\xFCrich \x80 5\xB0"));
    EXPECT_EQ(AnsiToUnicode("Z\xFCrich \x80 5\xB0"), text);
    EXPECT_EQ(UnicodeToUtf8(text), QByteArray("Z\xC3\xBCrich \xE2\x82\xAC 5\xC2\xB0"));
    EXPECT_EQ(Utf8ToUnicode("Z\xC3\xBCrich \xE2\x82\xAC 5\xC2\xB0"), text);
    // This character lies outside the basic plane: two UTF-16 units that must become one four-byte
    // UTF-8 sequence and return as the same pair.
    EXPECT_EQ(Utf8ToUnicode(UnicodeToUtf8(QStringLiteral("\U0001F600"))), QStringLiteral("\U0001F600"));
    EXPECT_TRUE(AnsiToUnicode(static_cast<const char*>(nullptr)).isEmpty());
}

// A user's locale with a decimal comma must not change any number written or read.
TEST(HelperTextSplit, DecimalCommaLocaleChangesNothing)
{
    bvtest::CDecimalCommaLocale german;
    BV_REQUIRE_DECIMAL_COMMA(german);
    char probe[16];
    // The probe goes through the C library itself, so the expectations below cannot pass merely
    // because the locale failed to switch.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");   // the locale is really in force

    EXPECT_EQ(FormatDouble(1.5, 2, 0), QStringLiteral("1.50"));
    QString lat;
    FormatLatitude(-52.5, 1, lat);
    EXPECT_EQ(lat, QString::fromUtf8("S 52°30.00000'"));
    // Here 30.3 minutes are 0.505 degrees. A reader that followed the locale would stop at the
    // point and give 52.5.
    EXPECT_DOUBLE_EQ(ParseLatitude(QString::fromUtf8("N 52°30.30000'"), 1), 52.505);
    EXPECT_DOUBLE_EQ(GetOptionDouble(QStringLiteral("x=0.75"), QStringLiteral("x"), 0.0), 0.75);
}

// ---------------------------------------------------------------------------------------------
// Byte order

TEST(HelperBytes, ReverseInPlace)
{
    std::uint16_t a = 0x1234;
    std::uint32_t b = 0x12345678;
    std::uint64_t c = 0x0102030405060708ULL;
    SwapBytes16(&a);
    SwapBytes32(&b);
    SwapBytes64(&c);
    EXPECT_EQ(a, 0x3412);
    EXPECT_EQ(b, 0x78563412u);
    EXPECT_EQ(c, 0x0807060504030201ULL);
    // Reversing a second time restores the original values, so both families of functions must do
    // the same thing.
    ReverseBytes16(&a);
    ReverseBytes32(&b);
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x12345678u);

    // A big-endian double as stored in a file.
    const unsigned char bigEndian[8] = {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
    double d;
    std::memcpy(&d, bigEndian, 8);
    // The bytes are swapped while already stored in the double, as code does after reading a
    // record straight into its variables.
    SwapBytes64(&d);
    EXPECT_DOUBLE_EQ(d, 3.141592653589793);

    // Unaligned values inside a record.
    unsigned char record[7] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0};
    // The address is one byte into the record and so need not be aligned for a 32-bit value. The
    // helper must work on bytes, as some processors fault on an unaligned access.
    SwapBytes32(record + 1);
    EXPECT_EQ(record[1], 0x44);
    EXPECT_EQ(record[4], 0x11);
    // Null pointers must be accepted and do nothing.
    SwapBytes16(nullptr);
    SwapBytes32(nullptr);
    SwapBytes64(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST(HelperColors, HexTexts)
{
    // A COLORREF holds red in its lowest byte, so the text "123456" becomes 0x563412, with the
    // pairs in reverse order. Any length other than six gives 0. A bad character spoils only its
    // own pair: "GG00FF" keeps its blue, and "1G" counts as 1.
    const struct {
        const char* text;
        COLORREF color;
    } cases[] = {{"FF0000", 0x000000FF}, {"00ff00", 0x0000FF00}, {"0000FF", 0x00FF0000}, {"123456", 0x00563412},
                 {"F00", 0},             {"FF00000", 0},         {"", 0},               {"GG00FF", 0x00FF0000},
                 {"1G0000", 0x00000001}};
    for (const auto& c : cases) {
        EXPECT_EQ(HexToColor(QString::fromLatin1(c.text)), c.color) << c.text;
        EXPECT_EQ(HexToColorA(c.text), c.color) << c.text;
    }
    EXPECT_EQ(HexToColorA(nullptr), 0u);
    EXPECT_EQ(HexToColor(QStringLiteral("FF000\u00C4")), 0x000000FFu);

    // Room for six digits and the terminator.
    char buffer[7];
    ColorToHexA(RGB(0x12, 0xAB, 0x0F), buffer);
    EXPECT_STREQ(buffer, "12AB0F");
    ColorToHexA(0xFF123456, buffer);   // the top byte is not part of the text
    EXPECT_STREQ(buffer, "563412");
    // Reading back gives the colour without its top byte, since that byte was not written.
    EXPECT_EQ(HexToColorA(buffer), 0x00123456u);
}

TEST(HelperColors, HsvAndRamps)
{
    // Channels are cut, not rounded: half of 255 is 127.5 and gives 127. The hue -1 stands for
    // grey of the given brightness, other hues outside 0 to 360 give black, and 360 is the same as
    // 0. At hue 30 with half saturation, green is 0.75 * 255 = 191.25, which gives 191.
    const struct {
        double h, s, v;
        COLORREF color;
    } cases[] = {
        {0.0, 1.0, 1.0, RGB(255, 0, 0)},    {360.0, 1.0, 1.0, RGB(255, 0, 0)}, {120.0, 1.0, 1.0, RGB(0, 255, 0)},
        {240.0, 1.0, 1.0, RGB(0, 0, 255)},  {60.0, 1.0, 1.0, RGB(255, 255, 0)}, {300.0, 1.0, 0.5, RGB(127, 0, 127)},
        {-1.0, 1.0, 0.5, RGB(127, 127, 127)}, {30.0, 0.5, 1.0, RGB(255, 191, 127)}, {400.0, 1.0, 1.0, RGB(0, 0, 0)},
        {-90.0, 1.0, 1.0, RGB(0, 0, 0)},    {90.0, 0.0, 1.0, RGB(254, 255, 254)}, {359.9, 1.0, 1.0, RGB(255, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HsvToColor(c.h, c.s, c.v), c.color) << c.h << " " << c.s << " " << c.v;

    EXPECT_EQ(GreyRampColor(100.7), RGB(100, 100, 100));
    // The single-colour ramps run from 63 to 254 by 0.75 t + 63, cut to a whole number: 100 gives
    // 138, and 255 gives 254.25 and so 254. Only the grey ramp uses the value as it is, and the
    // red-blue ramp sets red to t and blue to 255 - t.
    EXPECT_EQ(RedRampColor(0.0), RGB(63, 0, 0));
    EXPECT_EQ(RedRampColor(255.0), RGB(254, 0, 0));
    EXPECT_EQ(GreenRampColor(100.0), RGB(0, 138, 0));
    EXPECT_EQ(CyanRampColor(255.0), RGB(0, 254, 254));
    EXPECT_EQ(RedBlueRampColor(55.0), RGB(55, 0, 200));

    // Intensities far outside 0..255 keep the low 8 bits of int(0.75 t + 63), two's complement
    // for negative values: -1000 -> -687 -> 81, 4e12 -> 3000000000063 -> 63, 1000 -> 813 -> 45.
    // From 2^60 on every double is a multiple of 256, so the low bits are 0.
    EXPECT_EQ(RedRampColor(-1000.0), RGB(81, 0, 0));
    EXPECT_EQ(GreenRampColor(4e12), RGB(0, 63, 0));
    EXPECT_EQ(CyanRampColor(1000.0), RGB(0, 45, 45));
    EXPECT_EQ(RedRampColor(1e20), RGB(0, 0, 0));
    EXPECT_EQ(GreenRampColor(-1e20), RGB(0, 0, 0));
    EXPECT_EQ(CyanRampColor(1e300), RGB(0, 0, 0));
    EXPECT_EQ(RedRampColor(std::nan("")), RGB(0, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Log file

TEST(HelperLog, AppendsStampedLines)
{
    CTimeZoneScope zone("Asia/Kolkata");   // the stamp is UTC whatever the zone
    const QString path = bvtest::NewTempFolder(QStringLiteral("log")) + QStringLiteral("/geocode.log");
    // Taken before the first write, so that a stamp can only be equal or later.
    const std::int64_t before = GetUnixTime();
    AppendToLogFile(path, "Query %s returned %d places, %.2f s", "Zürich", 3, 0.25);
    // Longer than a message may be. The check further down expects it to be cut to 16383
    // characters with the line end still in place.
    AppendToLogFile(path, "%s", std::string(20000, 'x').c_str());
    AppendToLogFile(path, "100%% done");
    AppendToLogFile(bvtest::TempRoot() + QStringLiteral("/missing/folder/x.log"), "dropped");   // no crash

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    const QList<QByteArray> lines = all.split('\n');
    ASSERT_EQ(lines.size(), 4);   // three lines and the empty rest after the last LF
    const QRegularExpression stamp(QStringLiteral("^\\[(\\d\\d):(\\d\\d):(\\d\\d)\\.\\d\\d\\d\\] - "));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r'));
        const auto m = stamp.match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(m.hasMatch()) << lines[i].left(40).constData();
        const std::int64_t secondOfDay = m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
        // Compares seconds of the day and adds a day before taking the remainder, so a run across
        // midnight still works: a stamp of 2 with a start of 86399 gives 3. A stamp in local time
        // would be 5 hours 30 minutes off in this zone.
        EXPECT_LE((secondOfDay - before % 86400 + 86400) % 86400, 5);
    }
    // The prefix "[hh:mm:ss.mmm] - " is 17 characters long, and chopped(1) takes off the CR that
    // is left after splitting at LF.
    EXPECT_EQ(QString::fromUtf8(lines[0].mid(17).chopped(1)), QStringLiteral("Query Zürich returned 3 places, 0.25 s"));
    EXPECT_EQ(lines[1].size(), 17 + 16383 + 1);
    EXPECT_EQ(lines[2].mid(17), QByteArray("100% done\r"));
}

// ---------------------------------------------------------------------------------------------
// Fixed-point numbers in files

namespace {

// The text printf writes for "%.*f" in the C locale (the test main keeps LC_NUMERIC at "C").
std::string PrintfFixed(double value, int decimals)
{
    // Large enough for the longest result: a sign, 309 digits of the largest double, the point, 17
    // decimals and the terminator make 329 bytes.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string OurFixed(double value, int decimals)
{
    // The buffer size is the constant that belongs to FormatFixedC. The string is built from the
    // returned length, so no terminator is relied on.
    char buffer[kFixedTextMax];
    return std::string(buffer, FormatFixedC(buffer, value, decimals));
}

} // namespace

TEST(HelperFixedText, WritesWhatPrintfWrites)
{
    // Ties of the exact binary value round to even; values next to a tie, signed zeros, values
    // that round to a negative zero, the largest and the smallest magnitudes, nan and inf.
    const double cases[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.0625, 0.045, 1.005, 2.675, -0.0004,
                            -0.0005, 0.0005, 9.9995, 999999.9995, 1700000000.0205, 4503599627370495.5,
                            4503599627370497.0, 9007199254740993.0, 1e22, 1e23, 1.7e308, -1.7e308, 5e-324, 1e-7,
                            123456.7, 53.551234567, -9999.0, std::nan(""), -std::nan(""),
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    // Every value runs with 0 to 17 decimals, because whether it is a tie depends on where it is
    // cut: 0.125 is an exact tie with two decimals and gives 0.12, while 1.005 is stored slightly
    // below its written value and gives 1.00 without being a tie at all.
    for (double v : cases)
        for (int d = 0; d <= 17; ++d)
            EXPECT_EQ(OurFixed(v, d), PrintfFixed(v, d)) << "value " << v << " decimals " << d;

    // A sweep of survey-like values and of arbitrary bit patterns.
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 200000; ++i) {
        const int d = static_cast<int>(random() % 10);
        double v = 0.0;
        // Raw bit patterns reach every kind of double, including NaN, infinities, subnormal and
        // huge values.
        if (i % 3 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
        } else if (i % 3 == 1) {
            // The remainder is made signed before 2000000000 is taken off; in unsigned arithmetic
            // half of the values would wrap to huge numbers.
            v = static_cast<double>(static_cast<std::int64_t>(random() % 4000000000ull) - 2000000000) / std::pow(10.0, d);
        } else {
            v = (static_cast<double>(random() % 100000000ull) + 0.5) / std::pow(10.0, d);   // near ties
        }
        ASSERT_EQ(OurFixed(v, d), PrintfFixed(v, d)) << "value " << v << " decimals " << d;
    }
    // Scaled values of every length up to 2^52, with up to 17 decimals.
    for (int i = 0; i < 100000; ++i) {
        const int d = static_cast<int>(random() % 18);
        // The shift runs from 12 to 63 and leaves 52 down to 1 bits, so the whole numbers vary in
        // length and still fit a double exactly before they are scaled.
        const double v = static_cast<double>(random() >> (12 + random() % 52)) / std::pow(10.0, d);
        ASSERT_EQ(OurFixed(v, d), PrintfFixed(v, d)) << "value " << v << " decimals " << d;
    }
    EXPECT_EQ(OurFixed(1.25, -3), "1");          // decimals clamped to 0..17
    // With 40 decimals asked for, the text must equal that for 17, so callers get fewer digits and
    // not an overrun of the buffer.
    EXPECT_EQ(OurFixed(0.1, 40), PrintfFixed(0.1, 17));
}

// A decimal number's text, whether a plain reader takes it, its value and the bytes used.
struct DecimalCase {
    const char* text;
    bool taken;
    double value;
    // How far the read position moves. It is 0 for a refused text, where the position must stay at
    // the start.
    int used;
};

TEST(HelperFixedText, PlainDecimalsReadAsStrtodReadsThem)
{
    // Whatever is read here must be the double strtod gives, bit for bit, and end where it ends.
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (random() % 3 == 0)
            text += random() % 2 ? '-' : '+';
        const int digits = static_cast<int>(random() % 20);
        // Runs up to digits + 1, while the loop below only places a point in front of an existing
        // digit. The two highest values therefore give a number without a point.
        const int point = static_cast<int>(random() % (digits + 2));
        for (int k = 0; k < digits; ++k) {
            if (k == point)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        // A blank and another digit follow, so a reader that runs past its number gives another
        // value or stops at another place.
        text += " 7";
        const char* p = text.c_str();
        double value = 0.0;
        const std::u16string units(text.begin(), text.end());
        const char16_t* q = units.data();
        double unitsValue = 0.0;
        // The reader exists for bytes and for UTF-16 units. Both must take or refuse the same
        // texts, and the two results are compared bit by bit further down.
        const bool unitsTaken = ParsePlainDecimal(q, units.data() + units.size(), unitsValue);
        const bool taken = ParsePlainDecimal(p, text.c_str() + text.size(), value);
        ASSERT_EQ(unitsTaken, taken) << text;
        // A refusal is always allowed here, since the caller then uses a full reader. Only a value
        // that was taken has to be exact.
        if (!taken)
            continue;
        char* stop = nullptr;
        const double expected = std::strtod(text.c_str(), &stop);
        // Bytes are compared, not values, so that -0.0 and 0.0 count as different and no rounding
        // slips through.
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text;
        ASSERT_EQ(p, stop) << text;
        ASSERT_EQ(std::memcmp(&unitsValue, &expected, sizeof value), 0) << text;
        ASSERT_EQ(q - units.data(), p - text.c_str()) << text;
    }
    // What a file of this system holds is always taken; the rest is left to the full readers.
    const DecimalCase cases[] = {
        {"1700000000.020", true, 1700000000.02, 14}, {"-0.000", true, -0.0, 6},  {"+5.", true, 5.0, 3},
        {".5,", true, 0.5, 2},                          {"12 13", true, 12.0, 2},  {"9007199254740993", false, 0, 0},
        {"1e5", false, 0, 0},                           {"2.5E-3", false, 0, 0},   {"0x1A", false, 0, 0},
        {" 1", false, 0, 0},                            {"inf", false, 0, 0},      {"nan", false, 0, 0},
        {".", false, 0, 0},                             {"-", false, 0, 0},        {"+-1", false, 0, 0},
        {"12345678901234567890", false, 0, 0},          {"1.00000000000000000000001", false, 0, 0},
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the plain reader
    // refuses it. With an exponent the whole text is refused: taking "1" from "1e5" and stopping
    // would silently give a wrong value.
    for (const DecimalCase& c : cases) {
        const char* p = c.text;
        double value = 42.0;
        EXPECT_EQ(ParsePlainDecimal(p, c.text + std::strlen(c.text), value), c.taken) << c.text;
        EXPECT_EQ(p - c.text, c.used) << c.text;
        // The same text in UTF-16 units reads the same.
        const std::u16string units(c.text, c.text + std::strlen(c.text));
        const char16_t* q = units.data();
        double unitsValue = 42.0;
        EXPECT_EQ(ParsePlainDecimal(q, units.data() + units.size(), unitsValue), c.taken) << c.text;
        EXPECT_EQ(q - units.data(), c.used) << c.text;
        if (c.taken) {
            EXPECT_EQ(value, c.value) << c.text;
            // Needed in addition to the comparison above, because -0.0 == 0.0 is true and a lost
            // sign would go unnoticed.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
            EXPECT_EQ(std::memcmp(&unitsValue, &value, sizeof value), 0) << c.text;
        } else {
            EXPECT_EQ(value, 42.0) << c.text;
            EXPECT_EQ(unitsValue, 42.0) << c.text;
        }
    }
}

TEST(NumberScan, ReadsAheadWhatThePlainReadersRead)
{
    // Texts of digits, points, signs, exponents and separators, read at every start and cut at
    // every end: the reader that looks 16 bytes ahead must give what ParsePlainDecimal gives
    // (value to the bit, stop and result), and never take a byte at or after the end.
    std::mt19937_64 random(11);
    // The digits are repeated to make them far more frequent than the other characters, so numbers
    // of some length come up often and signs and exponents still turn up in odd places.
    static const char kAlphabet[] = "0123456789012345678901234567890123456789..--+eExX \r";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 24);
        // One less than the array size leaves out the terminating zero.
        for (int k = 0; k < length; ++k)
            text += kAlphabet[random() % (sizeof kAlphabet - 1)];
        // Room to read ahead, filled with digits that must never join the number.
        std::string buffer = text + std::string(bvscan::kReadAhead + 16, '7');
        for (int start = 0; start < length; ++start) {
            // Every pair of start and end is tried, 324 of them for 24 characters, including the
            // empty range where both are equal.
            for (int stop = start; stop <= length; ++stop) {
                const char* begin = buffer.data() + start;
                // What follows the end is readable and often a digit. With "12" cut after the
                // first character the result must be 1, even though the reader has loaded the 2
                // along with it.
                const char* end = buffer.data() + stop;
                const char* p = begin;
                const char* q = begin;
                double value = 42.0, expected = 42.0;
                // Takes two limits: the end of the number's text and the end of the memory that
                // may be read. The first decides the result, the second whether looking ahead is
                // allowed.
                const bool taken = bvscan::ParsePlainDecimalAhead(p, end, buffer.data() + buffer.size(), value);
                const bool expectedTaken = ParsePlainDecimal(q, end, expected);
                ASSERT_EQ(taken, expectedTaken) << text << " [" << start << ", " << stop << ")";
                ASSERT_EQ(p, q) << text << " [" << start << ", " << stop << ")";
                // Also covers refusals, where both variables must still hold 42.
                ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << text << " [" << start << ", " << stop << ")";
            }
        }
    }
    // Numbers as the data files hold them, with their neighbours on the line.
    const DecimalCase cases[] = {
        {"1700000000.020 0.050", true, 1700000000.02, 14},
        {"5934567.891\r", true, 5934567.891, 11},
        {"-0.000 ", true, -0.0, 6},
        {"53.551234567 9.99", true, 53.551234567, 12},
        {"123456789012345 1", true, 123456789012345.0, 15},
        {"12345678.1234567 2", true, 12345678.1234567, 16},   // 16 bytes: left to the plain reader
        {"1.5e3", false, 0, 0},
        {"7.", true, 7.0, 2},
        {".25x", false, 0, 0},
    };
    for (const DecimalCase& c : cases) {
        // The zero bytes add the look-ahead room, so that the fast path can be used even for the
        // shortest text.
        std::string buffer = std::string(c.text) + std::string(bvscan::kReadAhead, '\0');
        const char* p = buffer.data();
        double value = 42.0;
        const bool taken = bvscan::ParsePlainDecimalAhead(p, buffer.data() + std::strlen(c.text),
                                                          buffer.data() + buffer.size(), value);
        EXPECT_EQ(taken, c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(p - buffer.data(), c.used) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
}

TEST(NumberScan, EightHexadecimalDigitsAtOnce)
{
    // Against a digit-by-digit reading: eight digits of either case, not followed by a ninth
    // before the end.
    auto plain = [](const char* p, const char* end, std::uint32_t& out) {
        std::uint64_t v = 0;
        int n = 0;
        // Reads all hexadecimal digits, not just eight, so that a ninth makes the count wrong. At
        // most ten are available, which 64 bits hold easily. The 0x20 bit turns upper case into
        // lower case: 'C' becomes 'c', which gives 12.
        for (; p + n < end && std::isxdigit(static_cast<unsigned char>(p[n])); ++n)
            v = v * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(p[n]))
                                                        ? p[n] - '0'
                                                        : (p[n] | 0x20) - 'a' + 10);
        if (n != 8)
            return false;
        out = static_cast<std::uint32_t>(v);
        return true;
    };
    std::mt19937_64 random(5);
    // Besides the digits this holds the characters next to their ranges, '/' and ':' around 0 to
    // 9, '@' and 'G' around A to F, '`' and 'g' around a to f, where a range test that is off by
    // one would fail.
    static const char kAlphabet[] = "0123456789abcdefABCDEFgG@`/: x";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int k = 0; k < 10; ++k)
            text += kAlphabet[random() % (sizeof kAlphabet - 1)];
        if (i % 2)
            for (int k = 0; k < 8; ++k)   // half of them all digits, so that the quick path runs
                text[static_cast<std::size_t>(k)] = "0123456789abcdefABCDEF"[random() % 22];
        // The filler consists of valid digits, so counting a byte at or after the end as the ninth
        // digit would wrongly refuse the number.
        const std::string buffer = text + std::string(bvscan::kReadAhead, 'F');
        for (std::size_t stop = 0; stop <= text.size(); ++stop) {
            const char* end = buffer.data() + stop;
            // Both start at 1, so the comparison of values also shows that a refusal leaves the
            // output alone.
            std::uint32_t value = 1, expected = 1;
            const bool taken = bvscan::ReadEightHexDigits(buffer.data(), end, buffer.data() + buffer.size(), value);
            ASSERT_EQ(taken, plain(buffer.data(), end, expected)) << text << " up to " << stop;
            ASSERT_EQ(value, expected) << text << " up to " << stop;
        }
    }
    const std::string line = "0000ABCD 00000001\r";
    std::uint32_t v = 0;
    // The number is followed by a blank and more text, so the byte after the eighth digit can be
    // looked at, as the next check requires.
    EXPECT_TRUE(bvscan::ReadEightHexDigits(line.data(), line.data() + line.size(), line.data() + line.size(), v));
    EXPECT_EQ(v, 0xABCDu);
    // No room to look at the byte after the eighth: left to the caller's own reader.
    EXPECT_FALSE(bvscan::ReadEightHexDigits(line.data(), line.data() + 8, line.data() + 8, v));
}
