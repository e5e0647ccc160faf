/*
 * A time synchronisation record that copies itself whole and counts as equal only when its times,
 * date and sync values all match exactly.
 */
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

void CRawDataTimeSync::AppendPayload(bvraw::CLineText& line) const
{
    // The output order is not that of the declarations: syncValue1 comes third, after both times,
    // and syncValue2 last.
    bvraw::AppendFixed(line, gnssTime, 3);
    bvraw::AppendFixed(line, receiveTime, 3);
    bvraw::AppendFixed(line, syncValue1, 3);
    bvraw::AppendUnsigned(line, day);
    bvraw::AppendUnsigned(line, month);
    bvraw::AppendUnsigned(line, year);
    bvraw::AppendFixed(line, syncValue2, 1);
}
