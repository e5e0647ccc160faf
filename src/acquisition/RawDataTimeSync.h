#pragma once
#include "acquisition/RawData.h"

// The time a GNSS sentence states against the time it was received.
class CRawDataTimeSync : public CRawData {
public:
    CRawDataTimeSync();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataTimeSync& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double syncValue1 = 0.0;    // filled by no producer
    double gnssTime = 0.0;      // UTC seconds since 1970 stated by the sentence
    double receiveTime = 0.0;   // UTC seconds since 1970 when the sentence arrived
    double syncValue2 = 0.0;    // filled by no producer
    WORD day = 0;               // date of a ZDA sentence; 0 from GGA
    WORD month = 0;
    WORD year = 0;

protected:
    CRawDataTimeSync(const CRawDataTimeSync&) = default;
};
