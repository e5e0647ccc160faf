#pragma once
#include "acquisition/RawData.h"

// Water level offset in metres. No validity bits.
class CRawDataTide : public CRawData {
public:
    CRawDataTide();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataTide& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double tide = 0.0;

protected:
    CRawDataTide(const CRawDataTide&) = default;
};
