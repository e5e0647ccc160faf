// DT recorder lines.
#include "SounderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = bvfuzz::ChoiceOf(data, size);
    const std::string_view line = bvfuzz::LineOf(data, size);
    (void)choice;
    const bvsounder::SounderReading r = bvsounder::DecodeOdomRecorder(line);
    bvfuzz::CheckReading(r);
    BV_FUZZ_CHECK(r.trace);
    // Depth is the one flag a reading may carry, and never with a zero value; the trace is
    // required even without it.
    BV_FUZZ_CHECK(r.flags == 0 || (r.flags == bvsounder::kDepthHi && r.depthHi != 0.0));
    return 0;
}
