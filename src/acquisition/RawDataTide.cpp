/*
 * A tide record whose Clone gives null when memory runs out, and whose value is printed with three
 * decimals.
 */
#include "acquisition/RawDataTide.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataTide::CRawDataTide() : CRawData(RAWDATA_TIDE) {}

CRawData* CRawDataTide::Clone() const
{
    return new (std::nothrow) CRawDataTide(*this);
}

bool CRawDataTide::PayloadEquals(const CRawDataTide& o) const
{
    return tide == o.tide;
}

void CRawDataTide::AppendPayload(bvraw::CLineText& line) const
{
    bvraw::AppendFixed(line, tide, 3);
}
