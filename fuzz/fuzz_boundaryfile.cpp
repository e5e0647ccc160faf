// WGS84 boundary files: any bytes parsed into latitude and longitude pairs.
#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "project/BoundaryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const auto& [lat, lon] : ParseWgs84BoundaryText(text))
        if (!std::isfinite(lat) || !std::isfinite(lon))
            std::abort();
    return 0;
}
