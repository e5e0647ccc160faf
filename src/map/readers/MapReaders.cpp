#include "map/readers/MapReaders.h"

#include "foundation/Configuration.h"
#include "map/MapContext.h"
#include "map/readers/FileDxf.h"
#include "map/readers/FileKml.h"
#include "map/readers/FileS57.h"
#include "map/readers/GDALVector.h"
#include "map/readers/FileBsb.h"
#include "map/readers/FileGeoTiff.h"
#include "map/readers/FileImage.h"

std::map<int, CLayerReader> BuiltInMapReaders()
{
    std::map<int, CLayerReader> readers;
    readers[MAP_DXF] = [](CLayer* layer, const QString& path, int) { return CFileDxf().Load(path, layer); };
    // Vector formats read through GDAL, and KML.
    for (int format : {MAP_SHAPEFILE, MAP_OSM, MAP_E00, MAP_DGN, MAP_BNA, MAP_IDRISI, MAP_TAB, MAP_GENERATE, MAP_GEOJSON})
        readers[format] = [](CLayer* layer, const QString& path, int) { return CGDALVector().Load(path, layer); };
    // Chart cells, with their update files applied in order unless the ECDIS preference "Apply
    // chart updates when available" is off (on without a configuration).
    readers[MAP_S57] = [](CLayer* layer, const QString& path, int) {
        bool applyUpdates = true;
        if (const CConfiguration* config = MapContext().config) {
            CEcdisSettings ecdis;
            config->GetEcdis(ecdis);
            applyUpdates = ecdis.processUpdates != 0;
        }
        CFileS57 reader;
        return reader.Load(path, layer, applyUpdates);
    };
    readers[MAP_KML] = [](CLayer* layer, const QString& path, int) { return CFileKml().Load(path, layer); };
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
