#pragma once
#include "acquisition/RawData.h"

// GNSS receiver status. Flags: 0x1 fixQuality, 0x2 satellites, 0x4 stationId, 0x8 correctionAge.
// Fix codes: 0 no fix, 1 GNSS fix, 2 differential, 4 RTK float, 5 RTK fixed.
class CRawDataGps : public CRawData {
public:
    CRawDataGps();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataGps& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    WORD satellites = 0;
    WORD fixQuality = 0;
    WORD stationId = 0;       // differential reference station
    WORD correctionAge = 0;   // seconds

protected:
    CRawDataGps(const CRawDataGps&) = default;
};
