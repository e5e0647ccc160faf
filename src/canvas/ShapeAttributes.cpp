/*
 * Keeps an owned, ordered list of name/value pairs, with numbers turned into text when a pair is
 * built. Copying duplicates the pairs, so two lists never share one. GetFirst and GetNext walk the
 * list with a cursor stored in the object, so only one walk can run at a time.
 */
#include "canvas/ShapeAttributes.h"

#include <cstdarg>

CShapeAttribute::CShapeAttribute(const QString& name, long value)
    : name(name), value(QString::asprintf("%ld", value))
{
}

// Sixteen significant digits: 0.5 becomes "0.5", and one third becomes "0.3333333333333333".
CShapeAttribute::CShapeAttribute(const QString& name, double value)
    : name(name), value(QString::asprintf("%.16g", value))
{
}

CShapeAttribute::CShapeAttribute(const QString& name, const QChar* text)
    : name(name), value(text ? QString(text) : QString())
{
}

CShapeAttributes::~CShapeAttributes()
{
    for (CShapeAttribute* p : m_pairs)
        delete p;
}

void CShapeAttributes::AppendCopies(CShapeAttributes* other)
{
    // Appending a list to itself would grow the vector while the loop below iterates over it.
    if (!other || other == this)
        return;
    for (const CShapeAttribute* p : other->m_pairs) {
        if (p) // a missing pair is skipped, not copied
            m_pairs.push_back(new CShapeAttribute(*p));
    }
    // Leaves the source's walk at its end: GetNext on it returns null until GetFirst rewinds.
    other->m_cursor = static_cast<uint32_t>(other->m_pairs.size());
}

// Takes ownership of the pair; null is ignored.
void CShapeAttributes::Add(CShapeAttribute* pair)
{
    if (pair)
        m_pairs.push_back(pair);
}

void CShapeAttributes::AddPair(const QString& name, const QString& value)
{
    m_pairs.push_back(new CShapeAttribute(name, value));
}

void CShapeAttributes::AddFormatted(const QString& name, const char* format, ...)
{
    if (!format)
        return;
    va_list ap;
    va_start(ap, format);
    QString text = QString::vasprintf(format, ap);
    va_end(ap);
    if (text.size() > 2047)
        text.truncate(2047);
    m_pairs.push_back(new CShapeAttribute(name, text));
}

CShapeAttribute* CShapeAttributes::Find(const QString& name) const
{
    for (CShapeAttribute* p : m_pairs) {
        if (p && p->name == name)
            return p;
    }
    return nullptr;
}

// Compares as decimal text, so 7 finds the name "7" but not "07".
CShapeAttribute* CShapeAttributes::FindByNumber(const long& number) const
{
    return Find(QString::asprintf("%ld", number));
}

CShapeAttribute* CShapeAttributes::GetFirst()
{
    m_cursor = 0;
    return GetNext();
}

CShapeAttribute* CShapeAttributes::GetNext()
{
    while (m_cursor < m_pairs.size()) {
        CShapeAttribute* p = m_pairs[m_cursor++];
        if (p)
            return p;
    }
    return nullptr;
}

CShapeAttributes* CShapeAttributes::Clone() const
{
    auto* copy = new CShapeAttributes();
    for (const CShapeAttribute* p : m_pairs) {
        if (p)
            copy->m_pairs.push_back(new CShapeAttribute(*p));
    }
    return copy;
}
