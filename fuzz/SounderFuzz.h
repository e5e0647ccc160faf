#pragma once
// Shared checks of the echosounder line decoders under the fuzzer: whatever the line, a reading
// holds finite numbers, only the two depth bits, and zero in every channel it does not carry.
#include <cmath>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/sounder/SounderDecoders.h"

namespace bvfuzz {

inline void CheckReading(const bvsounder::SounderReading& r)
{
    BV_FUZZ_CHECK((r.flags & ~3u) == 0);
    BV_FUZZ_CHECK(std::isfinite(r.depthLo) && std::isfinite(r.depthHi) && std::isfinite(r.heave));
    BV_FUZZ_CHECK((r.flags & bvsounder::kDepthLo) || r.depthLo == 0.0);
    BV_FUZZ_CHECK((r.flags & bvsounder::kDepthHi) || r.depthHi == 0.0);
    BV_FUZZ_CHECK(r.heaveValid || r.heave == 0.0);
}

// The line under test: the bytes after the first one, which picks the parameters.
inline std::string_view LineOf(const uint8_t* data, size_t size)
{
    return size > 1 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string_view();
}

inline unsigned ChoiceOf(const uint8_t* data, size_t size)
{
    return size > 0 ? data[0] : 0u;
}

} // namespace bvfuzz
