#pragma once
#include <QString>

#include "acquisition/RawData.h"

// An annotation label placed by the user. No validity bits.
class CRawDataAnnotation : public CRawData {
public:
    CRawDataAnnotation();
    CRawData* Clone() const override;

    bool PayloadEquals(const CRawDataAnnotation& other) const;
    void AppendPayload(bvraw::CLineText& line) const;   // the label in UTF-8

    QString label;

protected:
    CRawDataAnnotation(const CRawDataAnnotation&) = default;
};
