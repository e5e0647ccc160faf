// Every line through every decoder of the line sensors (field definitions, XDR transducers,
// total stations, tide gauges, sound velocity probes, motion strings). The first byte picks the
// field definitions, protocol, channel mask and tracker state; the rest is the line. Whatever
// the line: finite values, only the validity bits of each record type, a traced part inside the
// line, and nothing posted by a decoder for a kind it does not make.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "framework/linesensor/LineSensorDecoders.h"

namespace {

using bvlinesensor::Reading;
using bvlinesensor::Record;

unsigned AllowedFlags(Record::Kind kind)
{
    switch (kind) {
    case Record::Heading:
        return 0x3;
    case Record::Motion:
        return 0x7;
    case Record::Depth:
        return 0x3;
    case Record::Position:
        return 0x7;
    case Record::Dop:
        return 0x7;
    case Record::Gps:
        return 0xF;
    case Record::Dredging:
        return 0;   // made by the dredging decoders only (their own target)
    case Record::Sound:
    case Record::Tide:
        return 0;   // no validity bits
    }
    return 0;
}

void CheckReading(const Reading& r, std::string_view line, unsigned kinds)
{
    if (r.trace)
        BV_FUZZ_CHECK(r.traceBegin <= line.size());
    for (const Record& record : r.records) {
        BV_FUZZ_CHECK((kinds >> record.kind) & 1u);
        BV_FUZZ_CHECK((record.flags & ~AllowedFlags(record.kind)) == 0);
        BV_FUZZ_CHECK(record.flags != 0 || AllowedFlags(record.kind) == 0);
        BV_FUZZ_CHECK(std::isfinite(record.magneticHeading) && std::isfinite(record.heave) && std::isfinite(record.pitch) &&
                      std::isfinite(record.roll) && std::isfinite(record.depthLo) && std::isfinite(record.depthHi) &&
                      std::isfinite(record.value) && std::isfinite(record.northing) && std::isfinite(record.easting) &&
                      std::isfinite(record.height));
    }
}

constexpr unsigned Kinds(std::initializer_list<Record::Kind> kinds)
{
    unsigned mask = 0;
    for (Record::Kind k : kinds)
        mask |= 1u << k;
    return mask;
}

constexpr unsigned kFixKinds = Kinds({Record::Position, Record::Dop, Record::Gps});

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = size > 0 ? data[0] : 0u;
    const std::string_view line = size > 1 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
                                           : std::string_view();

    // Field definitions: offsets and lengths from the choice byte, some with headers taken
    // from the line itself, negative and huge ones included.
    const long offsets[] = {0, 1, 5, -3, 1L << 40};
    bvlinesensor::FieldLayout yaw{"", offsets[choice % 5], static_cast<long>(choice % 9), 1.0};
    bvlinesensor::FieldLayout pitch{std::string(line.substr(0, choice % 4)), static_cast<long>(choice % 7),
                                  static_cast<long>(choice % 13) - 2, -1.0};
    bvlinesensor::FieldLayout roll{"$", 1, 1L << 62, 1e300};
    const Reading motion = bvlinesensor::DecodeMotionFields(line, yaw, pitch, roll);
    CheckReading(motion, line, Kinds({Record::Heading, Record::Motion}));
    BV_FUZZ_CHECK(motion.records.size() <= 3);
    CheckReading(bvlinesensor::DecodeVelocityField(line, pitch), line, Kinds({Record::Sound}));
    CheckReading(bvlinesensor::DecodeTideField(line, yaw), line, Kinds({Record::Tide}));

    bvlinesensor::TransducerNames names;
    if (choice & 1)
        names.depthHi.clear();
    if (choice & 2)
        names.pitch = names.roll;
    const Reading xdr = bvlinesensor::DecodeTransducerValues(line, names);
    CheckReading(xdr, line, Kinds({Record::Motion, Record::Depth}));
    BV_FUZZ_CHECK(xdr.records.size() <= 2);
    if (xdr.trace)
        BV_FUZZ_CHECK(line[xdr.traceBegin] == '$' && xdr.traceLength == line.size() - xdr.traceBegin);
    else
        BV_FUZZ_CHECK(xdr.records.empty());

    for (long protocol = -1; protocol <= 2; ++protocol) {
        const Reading station = bvlinesensor::DecodeTotalStation(line, protocol, static_cast<int>(choice % 6));
        CheckReading(station, line, kFixKinds);
        BV_FUZZ_CHECK(station.records.empty() || station.records.size() == 3);
    }
    bvlinesensor::TrackerState state{static_cast<double>(choice & 1), static_cast<double>(choice & 2), 0.0};
    const Reading tracked = bvlinesensor::DecodeTracker(line, state, 5);
    CheckReading(tracked, line, kFixKinds);
    BV_FUZZ_CHECK(std::isfinite(state.northing) && std::isfinite(state.easting) && std::isfinite(state.height));

    const Reading telemetry = bvlinesensor::DecodeTideTelemetry(line, choice * 5ul);
    CheckReading(telemetry, line, Kinds({Record::Tide}));
    for (const Record& r : telemetry.records)
        BV_FUZZ_CHECK(r.withoutLatency);
    CheckReading(bvlinesensor::DecodeOhmexTide(line), line, Kinds({Record::Tide}));
    CheckReading(bvlinesensor::DecodeSvProfiler(line), line, Kinds({Record::Sound}));
    CheckReading(bvlinesensor::DecodeSbgMotion(line), line, Kinds({Record::Motion}));
    const Reading tss1 = bvlinesensor::DecodeTss1(line);
    CheckReading(tss1, line, Kinds({Record::Motion}));
    for (const Record& r : tss1.records)
        BV_FUZZ_CHECK(r.flags == 7 && std::fabs(r.heave) < 1e7 && std::fabs(r.roll) < 1e7);
    return 0;
}
