#pragma once
#include "acquisition/RawData.h"

// Eight bottom values, shown as "HFBL", "LFBL", "rHF", "rLF", "dHF", "dLF", "pHF", "pLF".
// No validity bits; only RAW files produce these records.
class CRawDataBottom : public CRawData {
public:
    CRawDataBottom();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataBottom& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double values[8] = {};

protected:
    CRawDataBottom(const CRawDataBottom&) = default;
};
