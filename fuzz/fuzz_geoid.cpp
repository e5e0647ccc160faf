// The geoid grid loader: any bytes as a ".geo" or a ".gtx" file, then look-ups with both methods at any
// position (NaN, infinities and far-away values included).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <vector>

#include "FuzzSupport.h"
#include "geodesy/GeoidGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    std::vector<double> positions;
    for (int i = 0; i < 8; ++i)
        positions.push_back(in.ConsumeFloatingPoint<double>());
    const bool gtx = in.ConsumeBool();
    // A ".geo" file starts with its magic most of the time, so the fuzzer reaches the header.
    std::vector<uint8_t> file;
    if (!gtx && in.ConsumeBool())
        file = {'G', 'E', 'O', 'D'};
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    file.insert(file.end(), rest.begin(), rest.end());

    CGeoidGrid grid;
    const QString path = bvfuzz::WriteScratch(gtx ? "grid.gtx" : "grid.geo", file.data(), file.size());
    if (grid.Load(path) != 0)
        return 0;
    BV_FUZZ_CHECK(grid.rows > 0 && grid.cols > 0);
    BV_FUZZ_CHECK(grid.values.size() == static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.cols));
    // Positions from the input, and the corners and middle of the grid.
    positions.insert(positions.end(), {grid.minLon, grid.minLat, grid.maxLon, grid.maxLat,
                                       (grid.minLon + grid.maxLon) / 2, (grid.minLat + grid.maxLat) / 2});
    for (int method : {1, 3}) {
        grid.method = method;
        for (size_t i = 0; i + 1 < positions.size(); ++i) {
            double n = 0.0;
            const bool found = grid.GetHeight(positions[i], positions[i + 1], n);
            if (found)
                BV_FUZZ_CHECK(grid.Contains(positions[i], positions[i + 1]));
            // Both forms of the look-up agree on whether there is a value.
            BV_FUZZ_CHECK(grid.GetHeight(positions[i], positions[i + 1]).has_value() == found);
            (void)grid.GetHeight(positions[i + 1], positions[i]);
        }
    }
    return 0;
}
