#pragma once
// An owning list of shapes in drawing order, with one iteration cursor and a view code (a vessel
// outline keeps one list per view). Missing entries (shapes that could not be copied) are kept in
// place but skipped by iteration, drawing and selection.
#include <cstddef>
#include <cstdint>
#include <vector>

class CShape;
class CViewPort;

class CShapes {
public:
    CShapes() = default;
    virtual ~CShapes();
    CShapes(const CShapes&) = delete;
    CShapes& operator=(const CShapes&) = delete;

    void Add(CShape* shape);
    std::size_t GetCount() const { return m_shapes.size(); }
    CShape* GetAt(const unsigned& index) const;
    CShape* GetFirst();
    CShape* GetNext();
    // Marks exactly this shape selected (none for null or a shape of another list).
    void Select(const CShape* shape);
    CShapes* Clone() const;
    void AppendCopies(CShapes* other);
    // Moves the other list's shapes to the end of this one (no copies); the other list is left
    // empty.
    void TakeAll(CShapes* other);
    // Draws every shape; with skipTiny, lines and areas smaller than 5 × 5 pixels are left out.
    void Draw(CViewPort* viewPort, bool skipTiny);
    void RemoveAll();
    // Takes the shape out of the list without deleting it (the caller then owns it); false when
    // the list does not hold it.
    bool Detach(const CShape* shape);

    int32_t GetViewCode() const { return m_viewCode; }
    void SetViewCode(int32_t code) { m_viewCode = code; }

private:
    int32_t m_viewCode = 0;
    uint32_t m_cursor = 0;
    std::vector<CShape*> m_shapes;
};
