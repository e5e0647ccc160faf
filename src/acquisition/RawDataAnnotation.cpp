/*
 * Copies and compares user labels and writes one as the payload of its RAW line.
 */
#include "acquisition/RawDataAnnotation.h"

#include <new>

CRawDataAnnotation::CRawDataAnnotation() : CRawData(RAWDATA_ANNOTATION) {}

CRawData* CRawDataAnnotation::Clone() const
{
    try {
        return new (std::nothrow) CRawDataAnnotation(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CRawDataAnnotation::PayloadEquals(const CRawDataAnnotation& o) const
{
    return label == o.label;
}

void CRawDataAnnotation::AppendPayload(bvraw::CLineText& line) const
{
    line.Append(' ');
    // The bytes stay in a named local because constData points into them; an empty label leaves
    // just the space.
    const QByteArray utf8 = label.toUtf8();
    line.Append(utf8.constData(), static_cast<size_t>(utf8.size()));
}
