#pragma once
// A time base of millisecond resolution anchored to the local day, and conversions of local
// calendar dates and file times to time stamps (UTC seconds since 1970).
#include <cstdint>
#include <mutex>

class CTimeStamping {
public:
    CTimeStamping();
    virtual ~CTimeStamping();

    CTimeStamping(const CTimeStamping&) = delete;
    CTimeStamping& operator=(const CTimeStamping&) = delete;

    // UTC seconds since 1970 of local midnight at the start of the date, with the time zone
    // rules in force for that date; 0 for a date that does not exist.
    static std::int64_t LocalDateToUtcSeconds(int day, int month, int year);

    // A file time (100 ns units since 1601-01-01 UTC) as seconds since 1970 with milliseconds.
    static double FileTimeToSeconds(std::uint64_t fileTime);

    // A local time of day "h:m:s.ms" (the fourth number counts milliseconds) as a time stamp on
    // the local day it belongs to: the day of 'now' (UTC seconds), or the day before or after
    // when that puts the stamp within 12 hours of 'now', so a line read just after midnight
    // with a time from just before it lands on the old day and nothing is ever stamped a day
    // early. 0 when the text does not hold all four numbers, or when 'now' is not finite or
    // lies outside the years 1601 to 30828.
    double ParseTimeOfDay(const char* text, double now);
    // The same at the current time.
    double ParseTimeOfDay(const char* text);

    // UTC seconds of the start of the current local day. The base moves on to the new day at
    // local midnight (midnightTick and midnightUtc follow).
    std::int64_t GetMidnightUtc();

    // Set at construction and moved on at local midnight; other threads read the day start
    // through GetMidnightUtc.
    std::uint32_t midnightTick = 0;   // millisecond tick count at the last local midnight
    std::int64_t midnightUtc = 0;     // UTC seconds since 1970 of the last local midnight
    std::int32_t reserved = 0;

private:
    // The start of the local day containing the UTC instant (seconds), shifted by whole days.
    static std::int64_t LocalDayStart(std::int64_t utcSeconds, int dayOffset);
    void Anchor(std::int64_t nowMs, std::uint64_t tick);
    std::int64_t DayStartAt(std::int64_t utcSeconds);

    std::int64_t m_nextMidnightUtc = 0;
    std::mutex m_lock;
};
