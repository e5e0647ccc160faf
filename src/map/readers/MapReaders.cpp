#include "map/readers/MapReaders.h"

#include "map/readers/FileDxf.h"

std::map<int, CLayerReader> BuiltInMapReaders()
{
    std::map<int, CLayerReader> readers;
    readers[MAP_DXF] = [](CLayer* layer, const QString& path, int) { return CFileDxf().Load(path, layer); };
    return readers;
}
