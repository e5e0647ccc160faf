// Fuzz target: reading a drawing exchange file from arbitrary bytes. A read either fails and
// hands over nothing, or every shape it hands over carries its style and attribute pairs.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "canvas/Shape.h"
#include "canvas/Shapes.h"
#include "map/readers/FileDxf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("drawing.dxf", data, size);
    CShapes shapes;
    CFileDxf reader;
    // Blocks inserted into blocks multiply; a lower ceiling keeps the runs inside the memory limit.
    reader.SetCopyLimit(2000000);
    if (reader.LoadShapes(path, &shapes) != 0) {
        BV_FUZZ_CHECK(shapes.GetCount() == 0);
        return 0;
    }
    for (std::size_t i = 0; i < shapes.GetCount(); ++i) {
        CShape* shape = shapes.GetAt(static_cast<unsigned>(i));
        BV_FUZZ_CHECK(shape && shape->GetStyle() && shape->GetAttributes());
        BV_FUZZ_CHECK(shape->GetAttributes()->GetCount() >= 3);
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        shape->GetBounds(minX, minY, maxX, maxY);
    }
    for (const auto& entry : reader.GetLayerTable())
        BV_FUZZ_CHECK(entry.second && entry.second->name == entry.first);
    return 0;
}
