// Every line through every dredging and machine-guidance decoder (configurable sentence,
// inclinometer, excavator nodes, cable arm, machine guidance, ballast and dredge monitoring).
// The first byte picks the settings; the rest is the line. Whatever the line: finite values, only
// the bits each decoder may set, never a record without a bit, a traced part inside the line.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "framework/linesensor/DredgeDecoders.h"

namespace {

using bvlinesensor::Reading;
using bvlinesensor::Record;

// The three masks list the flag bits a decoder may set in each kind of record. A mask of 0 bans
// that kind outright, because a record must also have at least one bit set; a record of any
// further kind fails the same way.
void CheckDredging(const Reading& r, std::string_view line, unsigned dredgeBits, unsigned motionBits, unsigned positionBits)
{
    // The start may equal the line's length, which is an empty trace at the very end.
    if (r.trace)
        BV_FUZZ_CHECK(r.traceBegin <= line.size());
    for (const Record& record : r.records) {
        BV_FUZZ_CHECK(record.flags != 0);
        const unsigned allowed = record.kind == Record::Dredging  ? dredgeBits
                                 : record.kind == Record::Motion   ? motionBits
                                 : record.kind == Record::Position ? positionBits
                                                                   : 0u;
        BV_FUZZ_CHECK((record.flags & ~allowed) == 0);
        for (double v : record.channels)
            BV_FUZZ_CHECK(std::isfinite(v));
        BV_FUZZ_CHECK(std::isfinite(record.pitch) && std::isfinite(record.roll) && std::isfinite(record.northing) &&
                      std::isfinite(record.easting) && std::isfinite(record.height));
        // A channel may be non-zero only if one of the record's set flags maps to its slot. The
        // bit counter is wider than the 16-bit flag on purpose: after 0x8000 it reaches 0x10000
        // and ends the loop, where a 16-bit counter would wrap to 0 and run forever.
        if (record.kind == Record::Dredging)
            for (int slot = 0; slot < 19; ++slot) {
                bool named = false;
                for (unsigned bit = 1; bit <= 0x8000; bit <<= 1)
                    named = named || ((record.flags & bit) && bvlinesensor::DredgeSlot(static_cast<std::uint16_t>(bit)) == slot);
                BV_FUZZ_CHECK(named || record.channels[slot] == 0.0);
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = size > 0 ? data[0] : 0u;
    const std::string_view line = size > 1 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
                                           : std::string_view();

    // The header is cut from the line's own start, so it matches the input without the fuzzer
    // having to guess it. One byte drives every setting by remainders and shifts: 90 gives an
    // empty header, separator 6, angle1 0, angle2 -1 and roll 5.
    bvlinesensor::DredgeFields fields;
    fields.header = std::string(line.substr(0, choice % 3));
    fields.separator = static_cast<long>(choice % 7);
    fields.angle1 = static_cast<long>(choice % 5);
    fields.angle2 = static_cast<long>(choice % 11) - 3;
    fields.angle3 = 1L << 40;
    fields.pitch = 1;
    fields.roll = static_cast<long>(choice >> 4);
    fields.draft = 2;
    CheckDredging(bvlinesensor::DecodeDredgeSentence(line, fields), line, 0x555, 0, 0);

    const long offsets[] = {0, 2, 6, -1, 1L << 40};
    // With bit 3 set the last value is -1e300, and whatever is decoded with it must still be
    // finite.
    const bvlinesensor::FieldLayout tilt{std::string(line.substr(0, choice % 2)), offsets[choice % 5],
                                       static_cast<long>(choice % 9), (choice & 8) ? -1e300 : 1.0};
    const Reading inclinometer = bvlinesensor::DecodeInclinometer(line, tilt, static_cast<long>(choice % 5));
    CheckDredging(inclinometer, line, 0x111, 0, 0);
    BV_FUZZ_CHECK(inclinometer.records.size() <= 1);

    const double scales[] = {10.0, 100.0, 0.0, -1.0, 1e-300};
    // The scale index skips the two lowest bits, which alone decide choice % 4, so each scale
    // meets all four values of the second node; 8 to 11 select the scale 0.0.
    const bvlinesensor::ExcavatorNodes nodes{1, static_cast<long>(choice % 4), 3, static_cast<long>(choice % 3),
                                             scales[(choice >> 2) % 5]};
    const Reading node = bvlinesensor::DecodeExcavatorNode(line, nodes);
    CheckDredging(node, line, 0x4377, 0, 0);
    BV_FUZZ_CHECK(node.records.size() <= 1 && !node.trace);

    CheckDredging(bvlinesensor::DecodeCableArm(line), line, 0x111, 0x6, 0);
    const Reading guidance = bvlinesensor::DecodeGradeControl(line);
    CheckDredging(guidance, line, 0x4155, 0, 0x6);
    BV_FUZZ_CHECK(!guidance.trace);
    CheckDredging(bvlinesensor::DecodeBallastro(line), line, 0x111, 0x6, 0);
    const Reading monitor = bvlinesensor::DecodeDredgeMonitor(line);
    CheckDredging(monitor, line, 0x445, 0, 0);
    // Stricter than the shared check: the trace's end must also lie inside the line, and a line
    // without a trace must yield no records.
    if (monitor.trace)
        BV_FUZZ_CHECK(monitor.traceBegin + monitor.traceLength <= line.size());
    else
        BV_FUZZ_CHECK(monitor.records.empty());
    return 0;
}
