#include "RawDataTrace.h"

#include <cstdlib>
#include <cstring>
#include <new>

CRawDataTrace::CRawDataTrace() : CRawData(RAWDATA_TRACE) {}

CRawDataTrace::CRawDataTrace(const CRawDataTrace& other) : CRawData(other) {}

CRawDataTrace::~CRawDataTrace()
{
    std::free(text);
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
    std::free(text);
    text = nullptr;
    if (!source || length == 0)
        return true;
    text = static_cast<char*>(std::malloc(length + 1));
    if (!text)
        return false;
    std::memcpy(text, source, length);
    text[length] = '\0';
    return true;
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

void CRawDataTrace::AppendPayload(std::string& line) const
{
    line += ' ';
    if (text)
        line += text;
}
