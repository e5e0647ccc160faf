// The NTv2 grid reader: any bytes after a plausible overview header as a ".gsb" file, then
// forward and inverse shifts at positions from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "geodesy/DatumGrid.h"

namespace {

// Appends one 16-byte record: the name in eight bytes, padded with spaces, then eight bytes of
// value copied as they stand. The name must fit in eight characters, since the value overwrites
// what goes beyond, and value must point at eight readable bytes.
void Record(std::vector<uint8_t>& out, const char* name, const void* value)
{
    char r[16] = {};
    std::memset(r, ' ', 8);
    std::memcpy(r, name, std::strlen(name));
    std::memcpy(r + 8, value, 8);
    out.insert(out.end(), r, r + 16);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    std::vector<double> positions;
    for (int i = 0; i < 6; ++i)
        positions.push_back(in.ConsumeFloatingPoint<double>());
    // Most inputs start with a valid overview, so the fuzzer reaches the sub-grids.
    std::vector<uint8_t> file;
    if (in.ConsumeBool()) {
        // The counts are four little-endian bytes; the other four of the eight-byte value stay
        // zero.
        const std::int32_t eleven = qToLittleEndian<std::int32_t>(11);
        const std::int32_t subs = qToLittleEndian<std::int32_t>(in.ConsumeIntegralInRange<std::int32_t>(1, 3));
        char v[8] = {};
        std::memcpy(v, &eleven, 4);
        Record(file, "NUM_OREC", v);
        Record(file, "NUM_SREC", v);
        std::memset(v, 0, 8);
        std::memcpy(v, &subs, 4);
        Record(file, "NUM_FILE", v);
        Record(file, "GS_TYPE", in.ConsumeBool() ? "SECONDS " : "METERS  ");
        // With the four records above, these seven make eleven, the number written in NUM_OREC.
        for (const char* name : {"VERSION", "SYSTEM_F", "SYSTEM_T", "MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"})
            Record(file, name, "        ");
    }
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    file.insert(file.end(), rest.begin(), rest.end());

    CDatumGrid grid;
    const QString path = bvfuzz::WriteScratch("grid.gsb", file.data(), file.size());
    if (grid.Load(path) != 0) {
        // A refused file must leave no sub-grids behind.
        BV_FUZZ_CHECK(grid.SubGridCount() == 0);
        return 0;
    }
    BV_FUZZ_CHECK(grid.GridKind() == CDatumGrid::KindNTv2);
    const std::vector<double>& points = positions;
    // Neighbouring values overlap as pairs, so six values give five points.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        double x = points[i], y = points[i + 1];
        (void)grid.ShiftForward(x, y);
        // The inverse starts from the input point again, whatever the forward call left in x and
        // y.
        x = points[i];
        y = points[i + 1];
        (void)grid.ShiftInverse(x, y);
        // A huge input times 57.3 overflows to infinity, so the search meets such positions too.
        double dLon = 0, dLat = 0;
        (void)grid.FindShift(points[i] * 57.3, points[i + 1] * 57.3, dLon, dLat);
    }
    return 0;
}
