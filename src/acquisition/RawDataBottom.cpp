/*
 * Copies and compares records of eight bottom values and writes them as RAW text.
 */
#include "acquisition/RawDataBottom.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataBottom::CRawDataBottom() : CRawData(RAWDATA_BOTTOM) {}

CRawData* CRawDataBottom::Clone() const
{
    return new (std::nothrow) CRawDataBottom(*this);
}

bool CRawDataBottom::PayloadEquals(const CRawDataBottom& o) const
{
    // The comparison is exact, so a NaN in one slot makes a record unequal even to itself.
    for (int i = 0; i < 8; ++i)
        if (values[i] != o.values[i])
            return false;
    return true;
}

void CRawDataBottom::AppendPayload(bvraw::CLineText& line) const
{
    for (double v : values)
        bvraw::AppendFixed(line, v, 3);
}
