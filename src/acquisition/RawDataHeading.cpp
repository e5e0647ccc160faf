/*
 * Copies, compares and writes a heading record, the true heading before the magnetic one.
 */
#include "acquisition/RawDataHeading.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataHeading::CRawDataHeading() : CRawData(RAWDATA_HEADING) {}

CRawData* CRawDataHeading::Clone() const
{
    return new (std::nothrow) CRawDataHeading(*this);
}

bool CRawDataHeading::PayloadEquals(const CRawDataHeading& o) const
{
    // Exact comparison without tolerance; a NaN heading makes even a copy unequal.
    return trueHeading == o.trueHeading && magneticHeading == o.magneticHeading;
}

void CRawDataHeading::AppendPayload(bvraw::CLineText& line) const
{
    bvraw::AppendFixed(line, trueHeading, 2);
    bvraw::AppendFixed(line, magneticHeading, 2);
}
