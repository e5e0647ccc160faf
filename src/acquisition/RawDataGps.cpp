/*
 * Copies, compares and writes a GNSS status record; the text puts fix quality before satellites,
 * the reverse of the members' declaration order.
 */
#include "acquisition/RawDataGps.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataGps::CRawDataGps() : CRawData(RAWDATA_GPS) {}

CRawData* CRawDataGps::Clone() const
{
    // Null when memory runs out, instead of an exception.
    return new (std::nothrow) CRawDataGps(*this);
}

// Compares the four values alone; the flags that mark them are not looked at.
bool CRawDataGps::PayloadEquals(const CRawDataGps& o) const
{
    return satellites == o.satellites && fixQuality == o.fixQuality && stationId == o.stationId
        && correctionAge == o.correctionAge;
}

void CRawDataGps::AppendPayload(bvraw::CLineText& line) const
{
    // The fields are 16-bit, so "%d" and "%u" write the same digits.
    bvraw::AppendUnsigned(line, fixQuality);
    bvraw::AppendUnsigned(line, satellites);
    bvraw::AppendUnsigned(line, stationId);
    bvraw::AppendUnsigned(line, correctionAge);
}
