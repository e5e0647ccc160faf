#pragma once
#include "acquisition/RawData.h"

// One text line received from a device. The text is a NUL-terminated narrow string owned by the
// record, made and freed by SetText only (it lies in the record arena when one is open, like the
// record); null when empty.
class CRawDataTrace : public CRawData {
public:
    CRawDataTrace();
    ~CRawDataTrace() override;
    CRawData* Clone() const override;

    // Replaces the text by a C-heap copy of the given bytes (null or empty clears it), each NUL
    // byte among them replaced by '?'; false when the copy cannot be allocated (the text is then
    // null).
    bool SetText(const char* text, size_t length);
    bool SetText(const char* text);

    bool PayloadEquals(const CRawDataTrace& other) const;
    void AppendPayload(bvraw::CLineText& line) const;

    char* text = nullptr;

protected:
    // Copies the base fields only; Clone duplicates the text.
    CRawDataTrace(const CRawDataTrace& other);
};
