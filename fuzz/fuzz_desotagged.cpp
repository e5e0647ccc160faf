// Tagged dual-channel telegrams, swapped and not.
#include "SounderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = bvfuzz::ChoiceOf(data, size);
    const std::string_view line = bvfuzz::LineOf(data, size);
    const bvsounder::SounderReading r = bvsounder::DecodeDesoTagged(line, choice & 1);
    bvfuzz::CheckReading(r);
    BV_FUZZ_CHECK(r.trace || r.flags == 0);
    // Swapping exchanges the channels and nothing else.
    const bvsounder::SounderReading s = bvsounder::DecodeDesoTagged(line, !(choice & 1));
    BV_FUZZ_CHECK(s.depthLo == r.depthHi && s.depthHi == r.depthLo);
    BV_FUZZ_CHECK(((s.flags & 1) << 1 | (s.flags & 2) >> 1) == r.flags);
    return 0;
}
