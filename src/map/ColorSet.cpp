/*
 * Keeps a palette's value ranges as heap copies that the set owns, so a pointer it hands out stays
 * valid until that range is removed or the set is destroyed. Lookups by value walk the list from
 * the front, so where ranges overlap the earlier one decides the colour. GetFirstRange starts a
 * walk that GetNextRange continues through the shared m_cursor, so a set supports one walk at a
 * time.
 */
#include "map/ColorSet.h"

#include <algorithm>

CColorSet::CColorSet()
{
    m_ranges.reserve(30);
}

CColorSet::~CColorSet()
{
    RemoveAllRanges();
}

CColorRange* CColorSet::AddRange(const CColorRange* range)
{
    if (!range)
        return nullptr;
    auto* copy = new CColorRange(*range);
    m_ranges.push_back(copy);
    return copy;
}

void CColorSet::RemoveRange(CColorRange* range)
{
    auto it = std::find(m_ranges.begin(), m_ranges.end(), range);
    if (it == m_ranges.end())
        return;
    delete *it;
    m_ranges.erase(it);
}

void CColorSet::RemoveAllRanges()
{
    for (CColorRange* r : m_ranges)
        delete r;
    m_ranges.clear();
    m_cursor = 0;
}

CColorRange* CColorSet::GetRangeAt(int index) const
{
    return index >= 0 && index < GetRangeCount() ? m_ranges[static_cast<size_t>(index)] : nullptr;
}

CColorRange* CColorSet::GetFirstRange()
{
    // The cursor is the index of the next range to hand out. On an empty set GetNextRange still
    // ends at once, since 1 >= 0.
    m_cursor = 1;
    return m_ranges.empty() ? nullptr : m_ranges.front();
}

CColorRange* CColorSet::GetNextRange()
{
    if (m_cursor >= m_ranges.size())
        return nullptr;
    return m_ranges[m_cursor++];
}

CColorRange* CColorSet::FindRange(double value) const
{
    for (CColorRange* r : m_ranges)
        if (r->lower <= value && value <= r->upper)
            return r;
    return nullptr;
}

bool CColorSet::GetColor(double value, uint32_t& colour) const
{
    const CColorRange* r = FindRange(value);
    if (!r)
        return false;
    colour = r->colour;
    return true;
}

CColorSet* CColorSet::Clone() const
{
    // The caller owns the new set. The walk position is not carried over.
    auto* copy = new CColorSet;
    for (const CColorRange* r : m_ranges)
        copy->AddRange(r);
    copy->name = name;
    copy->selected = selected;
    return copy;
}

bool CColorSet::IsEqual(const CColorSet* other) const
{
    if (!other || other->m_ranges.size() != m_ranges.size())
        return false;
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        const CColorRange& a = *m_ranges[i];
        const CColorRange& b = *other->m_ranges[i];
        if (a.lower != b.lower || a.upper != b.upper || a.colour != b.colour)
            return false;
    }
    return true;
}
