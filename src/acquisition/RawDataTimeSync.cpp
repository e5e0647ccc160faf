#include "acquisition/RawDataTimeSync.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataTimeSync::CRawDataTimeSync() : CRawData(RAWDATA_TIMESYNC) {}

CRawData* CRawDataTimeSync::Clone() const
{
    return new (std::nothrow) CRawDataTimeSync(*this);
}

bool CRawDataTimeSync::PayloadEquals(const CRawDataTimeSync& o) const
{
    return syncValue1 == o.syncValue1 && gnssTime == o.gnssTime && receiveTime == o.receiveTime
        && syncValue2 == o.syncValue2 && day == o.day && month == o.month && year == o.year;
}

void CRawDataTimeSync::AppendPayload(std::string& line) const
{
    bvraw::AppendF(line, " %.3lf %.3lf %.3lf %u %u %u %.1lf", gnssTime, receiveTime, syncValue1,
                   static_cast<unsigned>(day), static_cast<unsigned>(month), static_cast<unsigned>(year),
                   syncValue2);
}
