/*
 * Clones, compares and writes out one motion sample, its values in the order heave, pitch, roll.
 */
#include "acquisition/RawDataMotion.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataMotion::CRawDataMotion() : CRawData(RAWDATA_MOTION) {}

CRawData* CRawDataMotion::Clone() const
{
    // Null when memory runs out, so a caller has to check the result.
    return new (std::nothrow) CRawDataMotion(*this);
}

bool CRawDataMotion::PayloadEquals(const CRawDataMotion& o) const
{
    return heave == o.heave && pitch == o.pitch && roll == o.roll;
}

void CRawDataMotion::AppendPayload(bvraw::CLineText& line) const
{
    bvraw::AppendFixed(line, heave, 3);
    bvraw::AppendFixed(line, pitch, 3);
    bvraw::AppendFixed(line, roll, 3);
}
