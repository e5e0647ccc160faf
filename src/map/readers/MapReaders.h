#pragma once
// The map file readers this library brings, by format code: the layer reader table starts with
// them. Readers of higher libraries (matrix files) are installed with CLayers::SetReader.
#include <map>

#include "map/Layers.h"

std::map<int, CLayerReader> BuiltInMapReaders();
