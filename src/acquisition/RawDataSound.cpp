/*
 * A sound velocity record that copies itself whole, compares its value by exact equality and
 * prints it to a RAW line with three decimals.
 */
#include "acquisition/RawDataSound.h"

#include <new>

#include "acquisition/RawDataText.h"

CRawDataSound::CRawDataSound() : CRawData(RAWDATA_SOUND) {}

CRawData* CRawDataSound::Clone() const
{
    return new (std::nothrow) CRawDataSound(*this);
}

bool CRawDataSound::PayloadEquals(const CRawDataSound& o) const
{
    return soundVelocity == o.soundVelocity;
}

void CRawDataSound::AppendPayload(bvraw::CLineText& line) const
{
    bvraw::AppendFixed(line, soundVelocity, 3);
}
