// Fixed-column telegrams of both column layouts, with their heave.
#include "SounderFuzz.h"

// Bit 0 of the first byte becomes the decoder's last argument and bit 1 picks the layout, so 3
// means kDeso15Columns with true; a line ending before the heave field's last column must not
// report heave.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = bvfuzz::ChoiceOf(data, size);
    const std::string_view line = bvfuzz::LineOf(data, size);
    const bvsounder::DesoColumns& columns = (choice & 2) ? bvsounder::kDeso15Columns : bvsounder::kDeso17Columns;
    const bvsounder::SounderReading r = bvsounder::DecodeDesoColumns(line, columns, choice & 1);
    bvfuzz::CheckReading(r);
    BV_FUZZ_CHECK(r.trace);
    BV_FUZZ_CHECK(line.size() >= columns.heaveAt + columns.heaveLength || !r.heaveValid);
    return 0;
}
