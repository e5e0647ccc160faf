// Simrad dual depth telegrams with every units and channel choice.
#include "SounderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = bvfuzz::ChoiceOf(data, size);
    const std::string_view line = bvfuzz::LineOf(data, size);
    const bvsounder::SounderReading r =
        bvsounder::DecodeSimradDual(line, choice & 1, (choice >> 1) & 3, (choice >> 3) & 3);
    bvfuzz::CheckReading(r);
    BV_FUZZ_CHECK(r.trace);
    BV_FUZZ_CHECK(r.flags != 3);   // one channel per telegram
    return 0;
}
