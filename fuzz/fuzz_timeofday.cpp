// Times of day as device lines give them, against any 'now', and the file-time and calendar
// conversions of the time base, under a zone with daylight saving time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "FuzzSupport.h"
#include "acquisition/TimeStamping.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    bvfuzz::Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CTimeStamping base;
    FuzzedDataProvider in(data, size);
    const bool sane = in.ConsumeBool();
    double now = in.ConsumeFloatingPoint<double>();
    if (sane)   // mostly times near today, where the day logic has work to do
        now = 1.7e9 + std::fmod(std::fabs(std::isfinite(now) ? now : 0.0), 4e8);
    const uint64_t fileTime = in.ConsumeIntegral<uint64_t>();
    const int day = in.ConsumeIntegral<int>();
    const int month = in.ConsumeIntegralInRange<int>(-1, 14);
    const int year = in.ConsumeIntegral<int>();
    const std::string text = in.ConsumeRemainingBytesAsString();

    const double stamp = base.ParseTimeOfDay(text.c_str(), now);
    BV_FUZZ_CHECK(!std::isnan(stamp));
    (void)CTimeStamping::FileTimeToSeconds(fileTime);
    (void)CTimeStamping::LocalDateToUtcSeconds(day, month, year);
    return 0;
}
