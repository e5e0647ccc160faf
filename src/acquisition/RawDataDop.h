#pragma once
#include "acquisition/RawData.h"

// Dilution of precision. Flags: 0x1 hdop, 0x2 vdop, 0x4 pdop.
class CRawDataDop : public CRawData {
public:
    CRawDataDop();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataDop& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double hdop = 0.0;
    double vdop = 0.0;
    double pdop = 0.0;

protected:
    CRawDataDop(const CRawDataDop&) = default;
};
