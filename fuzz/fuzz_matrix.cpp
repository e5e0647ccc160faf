// Fuzz target: reading a matrix file from arbitrary bytes. A file that is read must write back
// and read again into the same counts, extent, kinds and values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "map/Layer.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"

namespace {

bool SameValue(double a, double b)
{
    const float fa = static_cast<float>(a), fb = static_cast<float>(b);
    return (std::isnan(fa) && std::isnan(fb)) || std::memcmp(&fa, &fb, sizeof fa) == 0;
}

// Same rule at full double width, for the extent, where even a change in the last bit is a
// failure.
bool SameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("matrix.mtx", data, size);
    CLayer layer;
    if (CFileMatrix::ReadLayer(&layer, path, MAP_MATRIX) != 0)
        return 0;
    const auto* grid = dynamic_cast<CGrid*>(layer.grid);
    // The pointer is tested first because the cast gives null for a grid of another class.
    BV_FUZZ_CHECK(grid && grid->GetCellCount() == static_cast<uint32_t>(layer.sizeX) * layer.sizeY);
    // Sampling and position look-ups stay on the grid whatever the extent holds.
    std::vector<float> samples;
    const double dx = layer.maxX - layer.minX, dy = layer.maxY - layer.minY;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Skips NaN and infinite extents, and a diagonal so short that a seventh of it is zero. Seven
    // steps have eight ends: a length of 7 samples at 0 to 7, hence at most 8 values.
    if (std::isfinite(length) && length / 7.0 > 0.0)
        BV_FUZZ_CHECK(grid->SampleLine(layer.minX, layer.minY, layer.maxX, layer.maxY, length / 7.0, samples) == 0 &&
                      samples.size() <= 8);
    (void)grid->GetValue(layer.minX - 1.0, layer.maxY, 0);
    // The vertex returned belongs to the caller; deleting null does nothing.
    delete grid->GetCellVertex(layer.minX, layer.minY);

    const QString copy = bvfuzz::ScratchFolder() + QStringLiteral("/copy.mtx");
    CFileMatrix writer;
    BV_FUZZ_CHECK(writer.Write(copy, &layer) == 0);
    CLayer back;
    BV_FUZZ_CHECK(CFileMatrix::ReadLayer(&back, copy, MAP_MATRIX) == 0);
    const auto* again = dynamic_cast<CGrid*>(back.grid);
    BV_FUZZ_CHECK(back.sizeX == layer.sizeX && back.sizeY == layer.sizeY);
    BV_FUZZ_CHECK(SameNumber(back.minX, layer.minX) && SameNumber(back.maxY, layer.maxY));
    BV_FUZZ_CHECK(again->GetLayerCount() == grid->GetLayerCount());
    // Kinds are compared in every slot up to kMaxLayers, values below only in the layers in use.
    for (int j = 0; j < CGrid::kMaxLayers; ++j)
        BV_FUZZ_CHECK(again->GetLayerType(j) == grid->GetLayerType(j));
    for (int j = 0; j < grid->GetLayerCount(); ++j)
        for (uint32_t i = 0; i < grid->GetCellCount(); ++i)
            BV_FUZZ_CHECK(SameValue(again->GetValueAt(i, j), grid->GetValueAt(i, j)));
    return 0;
}
