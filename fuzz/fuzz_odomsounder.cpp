// ET depth lines of both protocols.
#include "SounderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = bvfuzz::ChoiceOf(data, size);
    const std::string_view line = bvfuzz::LineOf(data, size);
    // An odd choice decodes with protocol 1, an even one with 2.
    const bvsounder::SounderReading r = bvsounder::DecodeOdomSounder(line, (choice & 1) ? 1 : 2);
    bvfuzz::CheckReading(r);
    // The trace is set exactly when some flag is.
    BV_FUZZ_CHECK(r.trace == (r.flags != 0));
    return 0;
}
