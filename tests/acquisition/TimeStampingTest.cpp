// The millisecond time base: local midnights under several time zones, checked against date(1).
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "platform/Clock.h"
#include "support/TestSupport.h"
#include "acquisition/TimeStamping.h"

namespace {

// Sets TZ for the test (this process and the programs it starts) and restores it afterwards.
class ScopedTimeZone {
public:
    // Switching needs tzset after setenv, because localtime_r need not look at TZ again by itself.
    // Objects of this class must nest, since each one restores the value it found.
    explicit ScopedTimeZone(const char* zone)
    {
        // getenv returns a pointer into the environment, which the setenv below may change, so the
        // text is copied into m_old before the switch.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // A TZ that was not set differs from one set to an empty text, so m_had decides between
        // restoring and removing.
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// date(1) turns each line into seconds since 1970 in the current TZ.
std::vector<long long> DateSeconds(const QStringList& lines)
{
    // The start value -1 counts as failure unless RunProgram stores a 0. A failed run gives an
    // empty list, so callers must check the size before they index it.
    int exitCode = -1;
    const QByteArray out = bvtest::RunProgram("date", {"-f", "-", "+%s"}, lines.join('\n').toLatin1() + '\n', &exitCode);
    std::vector<long long> values;
    if (exitCode != 0)
        return values;
    // The output ends in a newline, so split leaves an empty last piece that toLongLong would turn
    // into an extra 0.
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            values.push_back(line.trimmed().toLongLong());
    return values;
}

// The sign in Etc names is reversed, so Etc/GMT-1 is ahead of UTC. Kolkata adds a half-hour offset
// and Auckland a summer time that spans the new year.
const char* const kZones[] = {"Etc/GMT-1", "Europe/Berlin", "America/New_York", "Asia/Kolkata", "Pacific/Auckland", "UTC"};

} // namespace

TEST(TimeStamping, FileTimes)
{
    // File times count 100 ns units from 1601, and this is the count at the start of 1970. A
    // second has 10^7 units, so 2500000 units are 0.25 s.
    const std::uint64_t epoch = 116444736000000000ULL;
    EXPECT_DOUBLE_EQ(CTimeStamping::FileTimeToSeconds(epoch + 2500000), 0.25);
    EXPECT_DOUBLE_EQ(CTimeStamping::FileTimeToSeconds(epoch), 0.0);
    // 2023-11-14 22:13:20.123 UTC, sub-millisecond units dropped.
    EXPECT_DOUBLE_EQ(CTimeStamping::FileTimeToSeconds(epoch + 17000000001234567ULL), 1700000000.123);
    // Before 1970 the sub-millisecond units are cut toward 1970 as well.
    EXPECT_DOUBLE_EQ(CTimeStamping::FileTimeToSeconds(epoch - 15000), -0.001);
    // Zero is the start of 1601: 116444736000000000 / 10^7 = 11644473600 seconds before 1970.
    EXPECT_DOUBLE_EQ(CTimeStamping::FileTimeToSeconds(0), -11644473600.0);
    // The top half of the range: (2^63 - epoch) / 10^4 = 910692730085477 ms and
    // (2^64 - 1 - epoch) / 10^4 = 1833029933770955 ms, far in the future, never negative.
    EXPECT_DOUBLE_EQ(CTimeStamping::FileTimeToSeconds(1ULL << 63), 910692730085.477);
    EXPECT_DOUBLE_EQ(CTimeStamping::FileTimeToSeconds(~0ULL), 1833029933770.955);
}

TEST(TimeStamping, LocalDatesAgainstDate)
{
    BV_REQUIRE_PEER("date");
    struct Day {
        int d, m, y;
    };
    // The dates cover the 2024 clock changes in Berlin (31 March, 27 October) and New York (3
    // November), a leap day, and a day in 2040 whose seconds no longer fit in 32 signed bits.
    const Day days[] = {{2, 1, 1970}, {31, 3, 2024}, {27, 10, 2024}, {3, 11, 2024}, {29, 2, 2024}, {14, 12, 2026}, {1, 1, 2040}};
    QStringList lines;
    for (const Day& day : days)
        lines << QString::asprintf("%04d-%02d-%02d 00:00", day.y, day.m, day.d);
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        // The zone must be set before DateSeconds runs, because date inherits it and the lines
        // name no zone of their own.
        ScopedTimeZone tz(zone);
        const auto expected = DateSeconds(lines);
        // Without this check a failed run of date would leave the loop below with nothing to
        // compare, and the test would pass.
        ASSERT_EQ(expected.size(), std::size(days));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(CTimeStamping::LocalDateToUtcSeconds(days[i].d, days[i].m, days[i].y), expected[i])
                << lines[static_cast<int>(i)].toStdString();
    }
    ScopedTimeZone east("Etc/GMT-1");   // one hour east of UTC
    // Local midnight comes an hour before the UTC one here: 86400 - 3600 = 82800.
    EXPECT_EQ(CTimeStamping::LocalDateToUtcSeconds(2, 1, 1970), 82800);
    // Dates that the calendar lacks give 0 and are not rolled over, as mktime would do by turning
    // 31 April into 1 May.
    EXPECT_EQ(CTimeStamping::LocalDateToUtcSeconds(31, 4, 2024), 0);
    EXPECT_EQ(CTimeStamping::LocalDateToUtcSeconds(1, 13, 2024), 0);
    EXPECT_EQ(CTimeStamping::LocalDateToUtcSeconds(0, 1, 2024), 0);
}

TEST(TimeStamping, BaseIsTodaysLocalMidnight)
{
    BV_REQUIRE_PEER("date");
    for (const char* zone : {"Europe/Berlin", "Pacific/Auckland"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        for (int attempt = 0; attempt < 2; ++attempt) {   // once more if midnight passes in between
            // Asking date on both sides of the readings shows whether the day changed meanwhile.
            // Only when both answers agree is it known which midnight the base should hold.
            const auto before = DateSeconds({"today 00:00"});
            CTimeStamping base;
            const std::int64_t nowMs = bvplatform::UtcNowMilliseconds();
            const std::uint32_t tick = static_cast<std::uint32_t>(bvplatform::TickCount64());
            const auto after = DateSeconds({"today 00:00"});
            ASSERT_EQ(before.size(), 1u);
            ASSERT_EQ(after.size(), 1u);
            if (before != after)
                continue;
            EXPECT_EQ(base.midnightUtc, before[0]);
            EXPECT_EQ(base.GetMidnightUtc(), before[0]);
            EXPECT_EQ(base.reserved, 0);
            const std::int64_t sinceMidnightMs = nowMs - base.midnightUtc * 1000;
            // The subtraction is modulo 2^32, so it stays right when the 32-bit tick wraps after
            // about 49.7 days: tick 500 with midnightTick 4294967000 gives 796 ms.
            const std::int64_t byTicks = static_cast<std::uint32_t>(tick - base.midnightTick);
            EXPECT_NEAR(static_cast<double>(byTicks), static_cast<double>(sinceMidnightMs), 1000.0);
            break;
        }
    }
}

TEST(TimeStamping, TimesOfDayAcrossMidnight)
{
    BV_REQUIRE_PEER("date");
    // Days with a daylight-saving change, a new year, and the midnights around them.
    const std::pair<const char*, const char*> zones[] = {{"Europe/Berlin", "2024-03-31"}, {"America/New_York", "2024-11-03"},
                                                     {"Pacific/Auckland", "2025-01-01"}};
    for (const auto& [zone, day] : zones) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        const QString d = QString::fromLatin1(day);
        // date counts calendar days here, so neighbouring midnights are right even when a day has
        // 23 or 25 hours; adding 86400 would miss them.
        const auto m = DateSeconds({d + " 00:00", d + " 00:00 1 day ago", d + " 00:00 1 day"});
        ASSERT_EQ(m.size(), 3u);
        const double today = m[0], yesterday = m[1], tomorrow = m[2];

        struct Case {
            const char* name;
            double now;
            const char* text;
            double expect;
        };
        // A stamp is the chosen day's midnight plus the nominal time of day: 23:50 is 23 * 3600 +
        // 50 * 60 = 85800 s, also on days with a clock change. Which day is chosen depends on
        // 'now'.
        const Case cases[] = {
            {"just after midnight", today + 5.2, "00:00:04.500", today + 4.5},
            {"late line read after midnight stays on the old day", today + 5.2, "23:59:59.900", yesterday + 86399.9},
            {"early line read before midnight goes to the new day", tomorrow - 2.0, "00:00:01.250", tomorrow + 1.25},
            {"morning", today + 3600.0, "01:00:00.000", today + 3600.0},
            {"late evening", tomorrow - 600.0, "23:50:00.000", today + 85800.0},
            {"fourth number counts milliseconds", today + 43200.0, "12:00:00.5", today + 43200.005},
        };
        CTimeStamping base;   // made today, used on other days: never a day early
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Near 1.7e9 seconds neighbouring doubles lie about 2.4e-7 apart, so 1e-6 leaves room
            // for little more than rounding.
            EXPECT_NEAR(base.ParseTimeOfDay(c.text, c.now), c.expect, 1e-6);
        }
        // Text without seconds, empty text and null all give exactly 0.0, the mark for no time.
        EXPECT_EQ(base.ParseTimeOfDay("12:30", today + 100.0), 0.0);
        EXPECT_EQ(base.ParseTimeOfDay("", today + 100.0), 0.0);
        EXPECT_EQ(base.ParseTimeOfDay(nullptr, today + 100.0), 0.0);
    }
}

TEST(TimeStamping, TimeOfDayNeedsANowTheCalendarHolds)
{
    ScopedTimeZone tz("Europe/Berlin");
    CTimeStamping base;
    // 9.3e11 lies just above the last second a file time can hold, about 9.107e11, and -1.2e10
    // just below the first, -11644473600.
    for (double now : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e20, -1e20, 1e300, 9.3e11, -1.2e10})
        EXPECT_EQ(base.ParseTimeOfDay("12:00:00.000", now), 0.0) << now;
    // The ends of the range still give a stamp within half a day of 'now'.
    for (double now : {-11644473600.0 + 86400.0, 910692730085.0 - 86400.0})
        EXPECT_NEAR(base.ParseTimeOfDay("12:00:00.000", now), now, 43200.0 + 3600.0) << now;
}

TEST(TimeStamping, TimeOfDayNowIsNearTheClock)
{
    CTimeStamping base;
    const std::int64_t nowMs = bvplatform::UtcNowMilliseconds();
    const std::time_t secs = static_cast<std::time_t>(nowMs / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    char text[32];
    // The fields are not padded, so 7 ms is written as ".7". That works because the fourth number
    // is a count of milliseconds and not a decimal fraction.
    std::snprintf(text, sizeof text, "%d:%d:%d.%d", local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(nowMs % 1000));
    // Without a second argument the parser takes the current time itself, a little later than
    // nowMs, hence the tolerance of 2 s.
    EXPECT_NEAR(base.ParseTimeOfDay(text), static_cast<double>(nowMs) / 1000.0, 2.0);
}
