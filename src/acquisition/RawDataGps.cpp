#include "acquisition/RawDataGps.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataGps::CRawDataGps() : CRawData(RAWDATA_GPS) {}

CRawData* CRawDataGps::Clone() const
{
    return new (std::nothrow) CRawDataGps(*this);
}

bool CRawDataGps::PayloadEquals(const CRawDataGps& o) const
{
    return satellites == o.satellites && fixQuality == o.fixQuality && stationId == o.stationId
        && correctionAge == o.correctionAge;
}

void CRawDataGps::AppendPayload(std::string& line) const
{
    bvraw::AppendF(line, " %d %d %d %d", fixQuality, satellites, stationId, correctionAge);
}
