/*
 * Copies and compares dredging sensor records; all 19 slots are compared, not just the one whose
 * bit is in flags.
 */
#include "acquisition/RawDataDredging.h"

#include <new>

CRawDataDredging::CRawDataDredging() : CRawData(RAWDATA_DREDGING) {}

CRawData* CRawDataDredging::Clone() const
{
    return new (std::nothrow) CRawDataDredging(*this);
}

bool CRawDataDredging::PayloadEquals(const CRawDataDredging& o) const
{
    for (int i = 0; i < CHANNELS; ++i)
        if (channels[i] != o.channels[i])
            return false;
    return true;
}
