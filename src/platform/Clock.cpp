/*
 * Reads wall time from system_clock, which can jump when the clock is set, and measures intervals
 * with steady_clock, which cannot.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace bvplatform {

std::int64_t UtcNowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::uint64_t TickCount64()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SYSTEMTIME UtcNowSystemTime()
{
    // One reading serves both the seconds and the milliseconds, so they belong together: 1234567
    // gives 1234 s and 567 ms.
    const std::int64_t ms = UtcNowMilliseconds();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tmv{};
    gmtime_r(&secs, &tmv);
    SYSTEMTIME st;
    // tm counts years from 1900 and months from 0.
    st.wYear = static_cast<WORD>(tmv.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tmv.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tmv.tm_wday);
    st.wDay = static_cast<WORD>(tmv.tm_mday);
    st.wHour = static_cast<WORD>(tmv.tm_hour);
    st.wMinute = static_cast<WORD>(tmv.tm_min);
    st.wSecond = static_cast<WORD>(tmv.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ms % 1000);
    return st;
}

void SleepMilliseconds(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace bvplatform
