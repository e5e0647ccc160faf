#pragma once
#include "acquisition/RawData.h"

// A position fix. Flags: 0x1 longitude/latitude, 0x2 easting/northing, 0x4 heights.
class CRawDataPosition : public CRawData {
public:
    CRawDataPosition();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataPosition& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double longitude = 0.0;        // WGS84 decimal degrees, east positive
    double latitude = 0.0;         // north positive
    double easting = 0.0;          // project map units
    double northing = 0.0;
    double ellipsoidHeight = 0.0;  // metres
    double mslHeight = 0.0;        // metres
    double geoidSeparation = 0.0;  // metres; not part of the RAW line
    double utcTime = 0.0;          // receiver time of fix as hhmmss.sss

protected:
    CRawDataPosition(const CRawDataPosition&) = default;
};
