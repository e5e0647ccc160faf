#pragma once
// The owning list that every project collection follows: a visible flag, an iteration cursor and
// an ordered vector of elements that the list deletes on removal and on destruction.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "project/Lifetime.h"

template <class T>
class TObjectList {
public:
    TObjectList() = default;
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;
    virtual ~TObjectList() { DeleteAll(); }

    T* GetFirst()
    {
        m_cursor = 1;
        return m_elements.empty() ? nullptr : m_elements.front();
    }
    T* GetNext()
    {
        if (m_cursor >= m_elements.size())
            return nullptr;
        return m_elements[m_cursor++];
    }
    int GetCount() const { return static_cast<int>(m_elements.size()); }
    T* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_elements[static_cast<size_t>(index)] : nullptr;
    }
    bool Contains(const T* element) const
    {
        return element && std::find(m_elements.begin(), m_elements.end(), element) != m_elements.end();
    }
    // Removes the first occurrence and deletes the element (also when it is not in the list).
    void Remove(T* element)
    {
        auto it = std::find(m_elements.begin(), m_elements.end(), element);
        if (it != m_elements.end())
            m_elements.erase(it);
        delete element;
    }
    void RemoveAll() { DeleteAll(); }
    const std::vector<T*>& Elements() const { return m_elements; }

    bool visible = true;
    // Lets the undo history notice when the list itself is gone.
    CLifetime lifetime;

protected:
    void Append(T* element) { m_elements.push_back(element); }
    void DeleteAll()
    {
        for (T* e : m_elements)
            delete e;
        m_elements.clear();
        m_cursor = 0;
    }
    // True when this very object is in the list or another element has the same name.
    bool NameTaken(const T* element, const QString& name) const
    {
        for (const T* e : m_elements)
            if (e == element || e->name == name)
                return true;
        return false;
    }
    bool NameUsed(const QString& name) const
    {
        for (const T* e : m_elements)
            if (e->name == name)
                return true;
        return false;
    }
    template <class Flag>
    void SetExclusive(const T* element, Flag flag)
    {
        for (T* e : m_elements)
            e->*flag = (e == element);
    }

    uint32_t m_cursor = 0;
    std::vector<T*> m_elements;
};

// "%s - Copy (%d)" for n = 1 .. 9999: the first name for which taken(name) is false; empty when none.
template <class Taken>
QString FreeCopyName(const QString& source, Taken taken)
{
    for (int n = 1; n <= 9999; ++n) {
        QString name = source + QStringLiteral(" - Copy (%1)").arg(n);
        if (!taken(name))
            return name;
    }
    return {};
}

// The smallest free generated name from pattern (printf "%0Nld"), numbers first .. last; empty when none.
template <class Taken>
QString FreeGeneratedName(const char* prefix, int digits, int first, int last, Taken taken)
{
    for (int n = first; n <= last; ++n) {
        QString name = QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'));
        if (!taken(name))
            return name;
    }
    return {};
}

// Map-grid bounds of elements that carry a latitude and longitude; a single point or a straight
// line gets one unit of room either way so that the box is never empty.
template <class Elements, class Cfg>
void MapBoundsOfPositions(const Elements& elements, Cfg* cfg, double& minX, double& minY, double& maxX, double& maxY)
{
    if (!cfg)
        return;
    for (const auto* p : elements) {
        double n = 0, e = 0;
        cfg->WGS84ToMap(p->latitude, p->longitude, n, e);
        minX = std::min(minX, e);
        maxX = std::max(maxX, e);
        minY = std::min(minY, n);
        maxY = std::max(maxY, n);
    }
    if (minX == maxX) {
        minX -= 1;
        maxX += 1;
    }
    if (minY == maxY) {
        minY -= 1;
        maxY += 1;
    }
}
