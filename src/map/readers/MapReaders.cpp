#include "map/readers/MapReaders.h"

#include "map/readers/FileBsb.h"
#include "map/readers/FileGeoTiff.h"
#include "map/readers/FileImage.h"

std::map<int, CLayerReader> BuiltInMapReaders()
{
    std::map<int, CLayerReader> readers;
    // Raster maps: GeoTIFF, BSB/KAP charts and pictures placed by world files. Each reader object
    // lives for one file.
    readers[MAP_GEOTIFF] = [](CLayer* layer, const QString& path, int) {
        CFileGeoTiff reader;
        return reader.Load(path, layer);
    };
    readers[MAP_BSB] = [](CLayer* layer, const QString& path, int) {
        CFileBsb reader;
        return reader.Load(path, layer);
    };
    for (int format : {MAP_JPEG, MAP_GIF, MAP_PNG, MAP_BMP}) {
        readers[format] = [](CLayer* layer, const QString& path, int) {
            CFileImage reader;
            return reader.LoadImageLayer(path, layer);
        };
    }
    return readers;
}
