/*
 * Clones and compares a position fix and writes its payload, projected coordinates and heights
 * before the geographic ones.
 */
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
    // Takes in geoidSeparation, which AppendPayload leaves out, so unequal fixes can give the same
    // payload text.
    return longitude == o.longitude && latitude == o.latitude && easting == o.easting
        && northing == o.northing && ellipsoidHeight == o.ellipsoidHeight && mslHeight == o.mslHeight
        && geoidSeparation == o.geoidSeparation && utcTime == o.utcTime;
}

void CRawDataPosition::AppendPayload(bvraw::CLineText& line) const
{
    bvraw::AppendFixed(line, easting, 3);
    bvraw::AppendFixed(line, northing, 3);
    bvraw::AppendFixed(line, ellipsoidHeight, 3);
    bvraw::AppendFixed(line, mslHeight, 3);
    // Nine decimals of a degree are about 0.1 mm on the ground; three would be about 100 m.
    bvraw::AppendFixed(line, longitude, 9);
    bvraw::AppendFixed(line, latitude, 9);
    bvraw::AppendFixed(line, utcTime, 3);
}
