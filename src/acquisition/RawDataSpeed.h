#pragma once
#include "acquisition/RawData.h"

// Kilometres per hour in one knot (one nautical mile of 1852 m per hour). Producers that read
// knots convert with this factor.
constexpr double KMH_PER_KNOT = 1.852;

// Speed over ground in kilometres per hour. No validity bits.
class CRawDataSpeed : public CRawData {
public:
    CRawDataSpeed();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataSpeed& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double speed = 0.0;

protected:
    CRawDataSpeed(const CRawDataSpeed&) = default;
};
