#pragma once
#include "acquisition/RawData.h"

// Sound velocity in metres per second. No validity bits.
class CRawDataSound : public CRawData {
public:
    CRawDataSound();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataSound& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double soundVelocity = 0.0;

protected:
    CRawDataSound(const CRawDataSound&) = default;
};
