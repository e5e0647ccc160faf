/*
 * Keeps a list of shape pointers that it deletes on RemoveAll and destruction, so a shape must sit
 * in one list only. Copying goes through each shape's Clone, TakeAll hands the pointers over, and
 * Detach gives one back to the caller. GetFirst and GetNext share a single cursor, so two
 * iterations over the same list cannot be nested.
 */
#include "canvas/Shapes.h"

#include "canvas/Shape.h"

CShapes::~CShapes()
{
    RemoveAll();
}

bool CShapes::Detach(const CShape* shape)
{
    // Missing entries are null too, so a null argument must not match one of them.
    for (auto it = m_shapes.begin(); it != m_shapes.end(); ++it)
        if (*it == shape && shape) {
            m_shapes.erase(it);
            // A cursor left beyond the end would make GetNext pass over a shape added later.
            if (m_cursor > m_shapes.size())
                m_cursor = static_cast<uint32_t>(m_shapes.size());
            return true;
        }
    return false;
}

void CShapes::RemoveAll()
{
    for (CShape* s : m_shapes)
        delete s;
    m_shapes.clear();
    m_cursor = 0;
}

void CShapes::Add(CShape* shape)
{
    m_shapes.push_back(shape);
}

CShape* CShapes::GetAt(const unsigned& index) const
{
    return index < m_shapes.size() ? m_shapes[index] : nullptr;
}

CShape* CShapes::GetFirst()
{
    m_cursor = 0;
    return GetNext();
}

CShape* CShapes::GetNext()
{
    while (m_cursor < m_shapes.size()) {
        CShape* s = m_shapes[m_cursor++];
        if (s)
            return s;
    }
    return nullptr;
}

void CShapes::Select(const CShape* shape)
{
    for (CShape* s : m_shapes) {
        if (s)
            s->SetSelected(s == shape);
    }
}

CShapes* CShapes::Clone() const
{
    auto* copy = new CShapes();
    copy->m_viewCode = m_viewCode;
    copy->m_shapes.reserve(m_shapes.size());
    for (const CShape* s : m_shapes)
        copy->m_shapes.push_back(s ? s->Clone() : nullptr);
    return copy;
}

void CShapes::AppendCopies(CShapes* other)
{
    // Appending to the vector while looping over it would invalidate the iterators.
    if (!other || other == this)
        return;
    for (const CShape* s : other->m_shapes) {
        if (!s)
            continue;
        if (CShape* c = s->Clone())
            m_shapes.push_back(c);
    }
    other->m_cursor = static_cast<uint32_t>(other->m_shapes.size());
}

void CShapes::TakeAll(CShapes* other)
{
    // Taking from itself would end in the clear below and lose every pointer undeleted.
    if (!other || other == this)
        return;
    m_shapes.insert(m_shapes.end(), other->m_shapes.begin(), other->m_shapes.end());
    other->m_shapes.clear();
    other->m_cursor = 0;
}

void CShapes::Draw(CViewPort* viewPort, bool skipTiny)
{
    if (!viewPort)
        return;
    for (CShape* s : m_shapes) {
        if (!s)
            continue;
        if (skipTiny && s->IsTiny(viewPort, 5, 5))
            continue;
        s->Draw(viewPort);
    }
}
