#pragma once
#include "acquisition/RawData.h"

// Depths of the two echosounder frequencies. Flags: 0x1 depthLo, 0x2 depthHi; 0x4 and 0x8 mark
// the low- and high-frequency start markers a raw data file inserts before it is saved.
class CRawDataDepth : public CRawData {
public:
    CRawDataDepth();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataDepth& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double depthLo = 0.0;   // metres, echo channel 2 (low frequency)
    double depthHi = 0.0;   // metres, echo channel 1 (high frequency)

protected:
    CRawDataDepth(const CRawDataDepth&) = default;
};
