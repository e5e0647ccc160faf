/*
 * A speed record whose comparison is exact, so two values that print alike with two decimals can
 * still count as different.
 */
#include "acquisition/RawDataSpeed.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataSpeed::CRawDataSpeed() : CRawData(RAWDATA_SPEED) {}

CRawData* CRawDataSpeed::Clone() const
{
    return new (std::nothrow) CRawDataSpeed(*this);
}

bool CRawDataSpeed::PayloadEquals(const CRawDataSpeed& o) const
{
    return speed == o.speed;
}

void CRawDataSpeed::AppendPayload(bvraw::CLineText& line) const
{
    bvraw::AppendFixed(line, speed, 2);
}
