// The NADCON pair reader: the input split into a ".las" and a ".los" file (the second often a
// copy of the first, so the headers agree), then shifts both ways at positions from the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "FuzzSupport.h"
#include "geodesy/DatumGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    std::vector<double> positions;
    for (int i = 0; i < 4; ++i)
        positions.push_back(in.ConsumeFloatingPoint<double>());
    const bool same = in.ConsumeBool();
    const std::vector<uint8_t> las = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, in.remaining_bytes()));
    const std::vector<uint8_t> los = same ? las : in.ConsumeRemainingBytes<uint8_t>();
    bvfuzz::WriteScratch("pair.las", las.data(), las.size());
    const QString path = bvfuzz::WriteScratch("pair.los", los.data(), los.size());

    CDatumGrid grid;
    if (grid.Load(path) != 0) {
        BV_FUZZ_CHECK(grid.SubGridCount() == 0);
        return 0;
    }
    BV_FUZZ_CHECK(grid.GridKind() == CDatumGrid::KindNadcon);
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        double x = positions[i], y = positions[i + 1];
        (void)grid.ShiftForward(x, y);
        x = positions[i];
        y = positions[i + 1];
        (void)grid.ShiftInverse(x, y);
    }
    return 0;
}
