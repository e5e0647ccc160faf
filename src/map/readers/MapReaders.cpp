#include "map/readers/MapReaders.h"

std::map<int, CLayerReader> BuiltInMapReaders()
{
    std::map<int, CLayerReader> readers;
    return readers;
}
