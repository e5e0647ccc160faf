#pragma once
// Reader of vessel shape files: outline shape sets per view, the four reference points, the
// length unit and the anchors.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/FileSax.h"
#include "canvas/ShapeVertex.h"

class CShapes;
class CShapePolyline;

struct CAnchor {
    uint32_t id = 0;
    QString name;
    bool visible = true;
    uint16_t vessel = 0;
    double attachmentX = 0.0, attachmentY = 0.0;
    double easting = 0.0, northing = 0.0;
    uint32_t state = 0;
};

class CAnchors : public CFileSax {
public:
    ~CAnchors() override;
    void Add(CAnchor* anchor);
    void RemoveAll();
    // Removes the anchor from the list (the caller then owns it); false when it is not listed.
    bool Remove(const CAnchor* anchor);
    // A new anchor appended to the list: the lowest id from 1 that no anchor has, visible, no name.
    CAnchor* CreateAnchor();
    int GetCount() const { return static_cast<int>(m_anchors.size()); }
    CAnchor* GetAt(int index) const { return index >= 0 && index < GetCount() ? m_anchors[static_cast<size_t>(index)] : nullptr; }

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;

private:
    std::vector<CAnchor*> m_anchors;
    CAnchor* m_pending = nullptr;
    QString m_element;
};

class CFileVessel : public CFileSax {
public:
    CFileVessel();
    ~CFileVessel() override;

    // Empties the target list, reads the file and hands every complete shape set to it (the caller
    // owns them). 0, or -1 when the file could not be parsed (what was read before stays) or holds
    // a number that is no number (logged with the element and its text; attributes left out read
    // as 0).
    int Load(const QString& path, std::vector<CShapes*>& target);
    // Writes the vessel file: the unit (when not 0), one "shapes" element per set in list order
    // with its polylines (other kinds are not written), the four reference points and the anchors.
    // 0, or -1 when the file cannot be created or written (logged with the reason, in
    // WriteError(); a file that was there is left as it was).
    int Save(const QString& path, const std::vector<CShapes*>& sets);
    // Copy x, y and z of the vertex into the point; a null vertex is ignored.
    void SetGpsPoint(const CShapeVertex* v) { CopyPoint(gps, v); }
    void SetTransducerPoint(const CShapeVertex* v) { CopyPoint(txd, v); }
    void SetMotionPoint(const CShapeVertex* v) { CopyPoint(mot, v); }
    void SetPivotPoint(const CShapeVertex* v) { CopyPoint(piv, v); }

    // Appends copies of the shapes of the first set with the view code.
    static void CopyViewShapes(const std::vector<CShapes*>& sets, CShapes* out, int32_t viewCode);

    int32_t units = 9001;
    CShapeVertex gps, txd, mot, piv;
    CAnchors anchors;

protected:
    void OnStartElement(const QString& name, SaxAttributes attributes) override;
    void OnEndElement(const QString& name) override;
    void OnCharacters(const QString& text) override;
    void OnError(const QString& message, int line, int column, int code) override;

private:
    int SaveFailed(const QString& path);
    static void CopyPoint(CShapeVertex& to, const CShapeVertex* from)
    {
        if (from) {
            to.x = from->x;
            to.y = from->y;
            to.z = from->z;
        }
    }
    void WritePoint(const char* name, const CShapeVertex& v);

    enum class State { Idle, Shapes, Polyline, Anchor };
    QString m_element;
    QString m_path;
    QString m_problem;   // the first number of the file that is no number
    State m_state = State::Idle;
    CAnchor* m_anchor = nullptr;
    CShapePolyline* m_polyline = nullptr;
    CShapes* m_set = nullptr;
    std::vector<CShapes*>* m_target = nullptr;
};
