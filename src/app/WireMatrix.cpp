// Matrix files: the map layers read them through the processing library's reader.
#include "app/Wiring.h"
#include "map/Layers.h"
#include "processing/FileMatrix.h"

namespace {

const CWiring wireMatrix([](CSurveyApp&, CProjectObjects&) { CLayers::SetReader(MAP_MATRIX, &CFileMatrix::ReadLayer); },
                         [](CSurveyApp&, CProjectObjects&) { CLayers::SetReader(MAP_MATRIX, CLayerReader()); });

} // namespace
