#pragma once
#include "acquisition/RawData.h"

// One echo-sample block (big-endian header and samples) in a C-heap buffer owned by the record;
// null when empty. Written to the BIN file, never to the RAW file.
class CRawDataBin : public CRawData {
public:
    CRawDataBin();
    ~CRawDataBin() override;
    CRawData* Clone() const override;

    // Replaces the block by a C-heap copy of the given bytes; false when the buffer cannot be
    // allocated (the block is then empty).
    bool SetData(const void* bytes, DWORD count);

    bool PayloadEquals(const CRawDataBin& other) const;

    unsigned char* data = nullptr;
    DWORD size = 0;

protected:
    // Copies the base fields only; Clone copies the block.
    CRawDataBin(const CRawDataBin& other);
};
