// Every multi-record sounder line format (dual-frequency, logger, columns, survey boat,
// portable, XDR, altimeter) on every input: the first byte picks the settings, the rest is the
// line. Whatever the line, records hold finite numbers, only the two depth bits and the eight
// bottom bits, a trace text inside the line, and an echo trace that builds into a block of
// exactly its samples.
#include <cmath>

#include "FuzzSupport.h"
#include "SounderFuzz.h"
#include "framework/sounder/EchoBlock.h"
#include "framework/sounder/SounderLines.h"

namespace {

using bvsounder::LineRecords;

bool Within(std::string_view inner, std::string_view outer)
{
    return inner.empty() ||
           (inner.data() >= outer.data() && inner.data() + inner.size() <= outer.data() + outer.size());
}

void Check(const LineRecords& r, std::string_view line)
{
    BV_FUZZ_CHECK(r.depthCount >= 0 && r.depthCount <= 2);
    for (int i = 0; i < r.depthCount; ++i) {
        const bvsounder::DepthRecord& d = r.depths[i];
        BV_FUZZ_CHECK((d.flags & ~3u) == 0);
        BV_FUZZ_CHECK(std::isfinite(d.lo) && std::isfinite(d.hi));
    }
    BV_FUZZ_CHECK((r.bottomFlags & ~0xFFu) == 0);
    for (double v : r.bottomValues)
        BV_FUZZ_CHECK(std::isfinite(v));
    BV_FUZZ_CHECK(Within(r.text, line));
    BV_FUZZ_CHECK(r.echoCount == 0 || (r.echoAt <= line.size() && line.size() - r.echoAt >= r.echoCount));
    if (r.echoCount > 0) {
        const std::vector<std::uint8_t> block = bvsounder::UnabaraEchoBlock(line, r);
        BV_FUZZ_CHECK(block.size() == bvsounder::kEchoHeaderSize + 2 * r.echoCount);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned choice = bvfuzz::ChoiceOf(data, size);
    const std::string_view line = bvfuzz::LineOf(data, size);
    const long protocol = static_cast<long>(choice % 11);

    Check(bvsounder::DecodeUnabaraDualfreq(line), line);
    Check(bvsounder::DecodeUnabaraLogger(line), line);
    bvsounder::AsciiColumn lo;
    lo.enabled = true;
    lo.header = (choice & 0x10) ? std::string_view("D") : std::string_view();
    lo.offset = static_cast<long>(choice % 7) - 1;
    lo.length = static_cast<long>(choice % 13);
    lo.scale = 0.01;
    bvsounder::AsciiColumn hi = lo;
    hi.offset = static_cast<long>(choice % 5);
    hi.scale = 1e300;
    Check(bvsounder::DecodeSounderAscii(line, lo, hi), line);
    Check(bvsounder::DecodeOceanscienceBoat(line, protocol), line);
    Check(bvsounder::DecodeOhmexPortable(line, protocol, static_cast<long>(choice)), line);
    Check(bvsounder::DecodeOhmexCompact(line, protocol), line);
    Check(bvsounder::DecodeSightReceiver(line), line);
    Check(bvsounder::DecodeValeportAltimeter(line, static_cast<double>(choice) - 128.0), line);
    return 0;
}
