#include "acquisition/TimeStamping.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/Clock.h"
#include "foundation/HelperText.h"

// Timers on this platform already have millisecond resolution: nothing to raise or lower for
// the lifetime of a time base.

CTimeStamping::CTimeStamping()
{
    Anchor(bvplatform::UtcNowMilliseconds(), bvplatform::TickCount64());
}

CTimeStamping::~CTimeStamping() = default;

std::int64_t CTimeStamping::LocalDateToUtcSeconds(int day, int month, int year)
{
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || year < 1601 || year > 30827)
        return 0;
    if (month == 2 && day == 29 && !(year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)))
        return 0;
    return MakeLocalTime(day, month, year, 0, 0, 0);
}

double CTimeStamping::FileTimeToSeconds(std::uint64_t fileTime)
{
    constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;   // 1601 to 1970 in 100 ns
    // Unsigned on both sides of 1970, so file times up to 2^64 - 1 convert without overflow;
    // whole milliseconds are kept, the rest is cut toward 1970.
    if (fileTime >= kEpochDifference)
        return static_cast<double>((fileTime - kEpochDifference) / 10000) / 1000.0;
    return -static_cast<double>((kEpochDifference - fileTime) / 10000) / 1000.0;
}

std::int64_t CTimeStamping::LocalDayStart(std::int64_t utcSeconds, int dayOffset)
{
    const std::time_t secs = static_cast<std::time_t>(utcSeconds);
    std::tm t{};
    localtime_r(&secs, &t);
    // Day numbers past the end of the month carry over into the next one.
    return MakeLocalTime(t.tm_mday + dayOffset, t.tm_mon + 1, t.tm_year + 1900, 0, 0, 0);
}

void CTimeStamping::Anchor(std::int64_t nowMs, std::uint64_t tick)
{
    const std::int64_t nowSeconds = nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000;
    midnightUtc = LocalDayStart(nowSeconds, 0);
    m_nextMidnightUtc = LocalDayStart(nowSeconds, 1);
    const std::int64_t sinceMidnightMs = nowMs - midnightUtc * 1000;
    midnightTick = static_cast<std::uint32_t>(tick - static_cast<std::uint64_t>(sinceMidnightMs));
    reserved = 0;
}

std::int64_t CTimeStamping::DayStartAt(std::int64_t utcSeconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (utcSeconds >= midnightUtc && utcSeconds < m_nextMidnightUtc)
        return midnightUtc;
    const std::int64_t nowMs = bvplatform::UtcNowMilliseconds();
    if (nowMs / 1000 >= m_nextMidnightUtc) {
        // The clock passed local midnight: the base moves on to the new day.
        Anchor(nowMs, bvplatform::TickCount64());
        if (utcSeconds >= midnightUtc && utcSeconds < m_nextMidnightUtc)
            return midnightUtc;
    }
    return LocalDayStart(utcSeconds, 0);
}

std::int64_t CTimeStamping::GetMidnightUtc()
{
    return DayStartAt(bvplatform::UtcNowMilliseconds() / 1000);
}

double CTimeStamping::ParseTimeOfDay(const char* text, double now)
{
    if (!text)
        return 0.0;
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    if (std::sscanf(text, "%d:%d:%d.%d", &hours, &minutes, &seconds, &milliseconds) != 4)
        return 0.0;
    // 'now' must be an instant the calendar holds (file times: 1601 to 30828), else no day can
    // be found for it.
    constexpr double kEarliest = -11644473600.0;
    constexpr double kLatest = 910692730085.0;
    if (!(now >= kEarliest && now <= kLatest))
        return 0.0;
    const double timeOfDay = hours * 3600.0 + minutes * 60.0 + seconds + milliseconds / 1000.0;
    const std::int64_t nowSeconds = static_cast<std::int64_t>(std::floor(now));
    double stamp = static_cast<double>(DayStartAt(nowSeconds)) + timeOfDay;
    constexpr double kHalfDay = 43200.0;
    if (stamp - now > kHalfDay)
        stamp = static_cast<double>(LocalDayStart(nowSeconds, -1)) + timeOfDay;
    else if (now - stamp > kHalfDay)
        stamp = static_cast<double>(LocalDayStart(nowSeconds, 1)) + timeOfDay;
    return stamp;
}

double CTimeStamping::ParseTimeOfDay(const char* text)
{
    return ParseTimeOfDay(text, static_cast<double>(bvplatform::UtcNowMilliseconds()) / 1000.0);
}
