#pragma once
#include "acquisition/RawData.h"

// Motion sample. Flags: 0x1 heave (metres), 0x2 pitch, 0x4 roll (degrees).
class CRawDataMotion : public CRawData {
public:
    CRawDataMotion();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataMotion& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double heave = 0.0;
    double pitch = 0.0;
    double roll = 0.0;

protected:
    CRawDataMotion(const CRawDataMotion&) = default;
};
