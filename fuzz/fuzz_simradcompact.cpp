// Simrad compact depth telegrams.
#include "SounderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = bvfuzz::ChoiceOf(data, size);
    const std::string_view line = bvfuzz::LineOf(data, size);
    (void)choice;
    const bvsounder::SounderReading r = bvsounder::DecodeSimradCompact(line);
    bvfuzz::CheckReading(r);
    // A reading without a trace must not carry a depth flag, so flags set on an untraced line stop
    // the run.
    BV_FUZZ_CHECK(r.trace || r.flags == 0);
    // Only the high-channel bit may appear.
    BV_FUZZ_CHECK(r.flags == 0 || r.flags == bvsounder::kDepthHi);
    return 0;
}
