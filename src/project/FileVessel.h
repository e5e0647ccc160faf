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
    // owns them). 0, or -1 when the file could not be parsed (what was read before stays).
    int Load(const QString& path, std::vector<CShapes*>& target);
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
    enum class State { Idle, Shapes, Polyline, Anchor };
    QString m_element;
    QString m_path;
    State m_state = State::Idle;
    CAnchor* m_anchor = nullptr;
    CShapePolyline* m_polyline = nullptr;
    CShapes* m_set = nullptr;
    std::vector<CShapes*>* m_target = nullptr;
};
