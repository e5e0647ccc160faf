#include "map/readers/MapReaders.h"

#include "map/readers/FileDxf.h"
#include "map/readers/FileKml.h"
#include "map/readers/GDALVector.h"

std::map<int, CLayerReader> BuiltInMapReaders()
{
    std::map<int, CLayerReader> readers;
    readers[MAP_DXF] = [](CLayer* layer, const QString& path, int) { return CFileDxf().Load(path, layer); };
    // Vector formats read through GDAL, and KML.
    for (int format : {MAP_SHAPEFILE, MAP_OSM, MAP_E00, MAP_DGN, MAP_BNA, MAP_IDRISI, MAP_TAB, MAP_GENERATE, MAP_GEOJSON})
        readers[format] = [](CLayer* layer, const QString& path, int) { return CGDALVector().Load(path, layer); };
    readers[MAP_KML] = [](CLayer* layer, const QString& path, int) { return CFileKml().Load(path, layer); };
    return readers;
}
