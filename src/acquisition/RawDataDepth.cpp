/*
 * Copies and compares two-frequency depth records and writes both depths as RAW text.
 */
#include "acquisition/RawDataDepth.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataDepth::CRawDataDepth() : CRawData(RAWDATA_DEPTH) {}

CRawData* CRawDataDepth::Clone() const
{
    return new (std::nothrow) CRawDataDepth(*this);
}

bool CRawDataDepth::PayloadEquals(const CRawDataDepth& o) const
{
    return depthLo == o.depthLo && depthHi == o.depthHi;
}

void CRawDataDepth::AppendPayload(bvraw::CLineText& line) const
{
    // Low comes before high, and both are written whatever the validity bits in flags say.
    bvraw::AppendFixed(line, depthLo, 3);
    bvraw::AppendFixed(line, depthHi, 3);
}
