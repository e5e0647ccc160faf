// The correction grid reader: any text as the Eastings and Northings files, then look-ups at
// positions from the input and at the grid's corners.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "geodesy/CorrectionGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    FuzzedDataProvider in(data, size);
    std::vector<double> positions;
    for (int i = 0; i < 4; ++i)
        positions.push_back(in.ConsumeFloatingPoint<double>());
    const std::string text = in.ConsumeRemainingBytesAsString();
    CCorrectionGrid grid;
    const QString east = bvfuzz::WriteScratch("east.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const QString north = bvfuzz::WriteScratch("north_inv.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (grid.LoadEastings(east) != 0 || grid.LoadNorthings(north) != 0)
        return 0;
    BV_FUZZ_CHECK(grid.count == grid.columns * grid.rows);
    positions.insert(positions.end(), {grid.minX, grid.minY, grid.maxX, grid.maxY});
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        double dE = 0, dN = 0;
        // The same values in both files, the Northings negated by the file name.
        if (grid.Lookup(positions[i], positions[i + 1], dE, dN) && std::isfinite(dE))
            BV_FUZZ_CHECK(dN == -dE);
    }
    return 0;
}
