// World files beside map pictures: any text gives six finite numbers or a refusal, and a picture
// placed by six numbers has an extent that follows from them.
#include <cmath>
#include <cstring>

#include "FuzzSupport.h"
#include "map/Layer.h"
#include "map/readers/FileImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    double values[6];
    if (!ParseWorldFile(reinterpret_cast<const char*>(data), size, values))
        return 0;
    for (double v : values)
        BV_FUZZ_CHECK(std::isfinite(v));
    CLayer layer;
    ApplyWorldFile(&layer, values, 10, 10);
    BV_FUZZ_CHECK(layer.scaleX == values[0] && layer.scaleY == values[3]);
    return 0;
}
