#include "acquisition/RawDataTrace.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "acquisition/RawDataText.h"
#include "acquisition/RecordArena.h"

namespace {

// The text lives where its record does: in the record arena open on this thread, else on the heap.
char* NewText(std::size_t bytes) noexcept
{
    try {
        return static_cast<char*>(CRecordArena::Allocate(bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DeleteText(char* text) noexcept
{
    if (text)
        CRecordArena::Free(text, std::strlen(text) + 1);
}

} // namespace

CRawDataTrace::CRawDataTrace() : CRawData(RAWDATA_TRACE) {}

CRawDataTrace::CRawDataTrace(const CRawDataTrace& other) : CRawData(other) {}

CRawDataTrace::~CRawDataTrace()
{
    DeleteText(text);
}

CRawData* CRawDataTrace::Clone() const
{
    auto* copy = new (std::nothrow) CRawDataTrace(*this);
    if (copy && text && !copy->SetText(text)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

bool CRawDataTrace::SetText(const char* source, size_t length)
{
    // The source may be (part of) the current text: copy it before the old text is freed.
    char* copy = nullptr;
    if (source && length > 0) {
        copy = NewText(length + 1);
        if (copy) {
            std::memcpy(copy, source, length);
            copy[length] = '\0';
            // The text is a C string: a NUL byte in it would cut it short in every use and in the
            // RAW line. Each one becomes '?', as characters are that text of one byte cannot hold.
            for (char* nul = static_cast<char*>(std::memchr(copy, '\0', length)); nul;
                 nul = static_cast<char*>(std::memchr(nul + 1, '\0', static_cast<size_t>(copy + length - nul - 1))))
                *nul = '?';
        }
    }
    DeleteText(text);
    text = copy;
    return copy || !source || length == 0;
}

bool CRawDataTrace::SetText(const char* source)
{
    return SetText(source, source ? std::strlen(source) : 0);
}

bool CRawDataTrace::PayloadEquals(const CRawDataTrace& o) const
{
    const char* a = text ? text : "";
    const char* b = o.text ? o.text : "";
    return std::strcmp(a, b) == 0;
}

void CRawDataTrace::AppendPayload(bvraw::CLineText& line) const
{
    line.Append(' ');
    if (text)
        line.Append(text, std::strlen(text));
}
