#pragma once
// Time sources: the UTC wall clock and a monotonic tick counter.
#include <cstdint>

#include "platform/WinTypes.h"

namespace bvplatform {

// Milliseconds since 1970-01-01 00:00:00 UTC.
std::int64_t UtcNowMilliseconds();

// Monotonic milliseconds since an arbitrary start; never goes backwards.
std::uint64_t TickCount64();

// The current UTC time broken into fields.
SYSTEMTIME UtcNowSystemTime();

// Sleeps the calling thread.
void SleepMilliseconds(unsigned ms);

} // namespace bvplatform
