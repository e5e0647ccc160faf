/*
 * Copies and compares dilution-of-precision records and writes their values as RAW text.
 */
#include "acquisition/RawDataDop.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataDop::CRawDataDop() : CRawData(RAWDATA_DOP) {}

CRawData* CRawDataDop::Clone() const
{
    return new (std::nothrow) CRawDataDop(*this);
}

bool CRawDataDop::PayloadEquals(const CRawDataDop& o) const
{
    return hdop == o.hdop && vdop == o.vdop && pdop == o.pdop;
}

void CRawDataDop::AppendPayload(bvraw::CLineText& line) const
{
    // The three values are written whatever flags says, so their order in the line stays the same.
    bvraw::AppendFixed(line, hdop, 2);
    bvraw::AppendFixed(line, vdop, 2);
    bvraw::AppendFixed(line, pdop, 2);
}
