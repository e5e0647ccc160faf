#include "acquisition/RawDataBin.h"

#include <cstdlib>
#include <cstring>
#include <new>

CRawDataBin::CRawDataBin() : CRawData(RAWDATA_BIN) {}

CRawDataBin::CRawDataBin(const CRawDataBin& other) : CRawData(other) {}

CRawDataBin::~CRawDataBin()
{
    std::free(data);
}

CRawData* CRawDataBin::Clone() const
{
    auto* copy = new (std::nothrow) CRawDataBin(*this);
    if (copy && data && size > 0)
        copy->SetData(data, size);   // on failure the copy keeps an empty block
    return copy;
}

bool CRawDataBin::SetData(const void* bytes, DWORD count)
{
    // The source may be (part of) the current block: copy it before the old block is freed.
    unsigned char* copy = nullptr;
    if (bytes && count > 0) {
        copy = static_cast<unsigned char*>(std::malloc(count));
        if (copy)
            std::memcpy(copy, bytes, count);
    }
    std::free(data);
    data = copy;
    size = copy ? count : 0;
    return copy || !bytes || count == 0;
}

bool CRawDataBin::PayloadEquals(const CRawDataBin& o) const
{
    if (size != o.size)
        return false;
    if (size == 0)
        return true;
    if (!data || !o.data)
        return data == o.data;
    return std::memcmp(data, o.data, size) == 0;
}
