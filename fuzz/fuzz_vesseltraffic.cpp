// The AIS receiver's sentence decoder fed with arbitrary lines, checksums tested or not, with
// time moving on between lines; every record it hands over must carry a station and sane values,
// and the fragment list must stay bounded.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "VesselTraffic/AisDecoder.h"
#include "acquisition/RawDataAis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    if (size < 1)
        return 0;
    CAisDecoder decoder;
    decoder.checkCrc = (data[0] & 1) != 0;
    decoder.sink = [](CRawDataAis* r) {
        BV_FUZZ_CHECK(r->mmsi != 0);
        BV_FUZZ_CHECK(r->flags == 1 || r->flags == 2 || r->flags == 4 || r->flags == 8 || r->flags == 16 ||
                      r->flags == 32);
        BV_FUZZ_CHECK(std::isfinite(r->latitude) && std::fabs(r->latitude) <= 112.0);   // 27-bit range
        BV_FUZZ_CHECK(std::isfinite(r->longitude) && std::fabs(r->longitude) <= 224.0);
        BV_FUZZ_CHECK(r->sog >= 0.0 && r->sog <= 102.3 && r->cog >= 0.0 && r->cog <= 409.5);
        BV_FUZZ_CHECK(r->callSign.size() <= 7 && r->shipName.size() <= 20 && r->destination.size() <= 20);
        delete r;
    };
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t start = 0;
    double now = 100.0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        now += static_cast<unsigned char>(data[(start + end) % size]) / 32.0;
        decoder.HandleLine(text.substr(start, end - start), now, 1.0e9, 1000000000u);
        BV_FUZZ_CHECK(decoder.Fragments().size() <= CAisDecoder::kMaxFragments);
        start = end + 1;
    }
    return 0;
}
