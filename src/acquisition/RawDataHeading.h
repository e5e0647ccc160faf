/*
 * Declares a record of two headings that can clone itself, compare and append its payload.
 */
#pragma once
#include "acquisition/RawData.h"

// Headings in degrees. Flags: 0x1 trueHeading, 0x2 magneticHeading.
class CRawDataHeading : public CRawData {
public:
    CRawDataHeading();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataHeading& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    double trueHeading = 0.0;
    double magneticHeading = 0.0;

protected:
    // Protected, so code outside the class hierarchy copies through Clone.
    CRawDataHeading(const CRawDataHeading&) = default;
};
