// GeoTIFF tags: any file's first image directory is walked, its GeoTIFF tags read and its GeoKeys
// looked up without reading outside the file; a key table is never larger than the file could
// hold.
#include "FuzzSupport.h"
#include "canvas/ShapeAttributes.h"
#include "map/Layer.h"
#include "map/readers/FileGeoTiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bvfuzz::Setup();
    const QString path = bvfuzz::WriteScratch("map.tif", data, size);
    CFileGeoTiff reader;
    CLayer layer;
    if (reader.Open(path, true) != 0 || reader.GetSize() < 8)
        return 0;
    reader.layer = &layer;
    reader.properties = layer.properties;
    reader.byteOrder = data[0] == 'M' ? 1 : 0;
    const bool reverse = reader.byteOrder == 1;
    reader.ReadShort(reverse);
    reader.ReadShort(reverse);
    reader.ReadDirectory(static_cast<uint32_t>(reader.ReadLong(reverse)));
    BV_FUZZ_CHECK(reader.geoKeys.size() * 8 <= size);
    for (uint16_t key : {1024, 1025, 2048, 2056, 3072, 3075, 3076})
        reader.GetGeoKeyShort(key);
    for (uint16_t key : {2057, 3078, 3080, 3081, 3082, 3083, 3092})
        reader.GetGeoKeyDouble(key);
    return 0;
}
