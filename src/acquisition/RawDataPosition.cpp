#include "acquisition/RawDataPosition.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataPosition::CRawDataPosition() : CRawData(RAWDATA_POSITION) {}

CRawData* CRawDataPosition::Clone() const
{
    return new (std::nothrow) CRawDataPosition(*this);
}

bool CRawDataPosition::PayloadEquals(const CRawDataPosition& o) const
{
    return longitude == o.longitude && latitude == o.latitude && easting == o.easting
        && northing == o.northing && ellipsoidHeight == o.ellipsoidHeight && mslHeight == o.mslHeight
        && geoidSeparation == o.geoidSeparation && utcTime == o.utcTime;
}

void CRawDataPosition::AppendPayload(std::string& line) const
{
    bvraw::AppendF(line, " %.3lf %.3lf %.3lf %.3lf %.9lf %.9lf %.3lf", easting, northing, ellipsoidHeight,
                   mslHeight, longitude, latitude, utcTime);
}
