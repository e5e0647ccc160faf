#pragma once
// A text label: its anchor (the first vertex) is the bottom-left corner of the text, the height is
// in world units, the angle in degrees clockwise on the screen. Drawing remembers the box it drew,
// which the hit test uses.
#include <QString>

#include "canvas/Shape.h"

class CShapeText : public CShape {
public:
    CShapeText() { m_type = TypeText; }

    CShape* Clone() const override;
    void Draw(CViewPort* viewPort) override;
    bool HitTest(CViewPort* viewPort, const double& x, const double& y) override;
    void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override;
    void CollectVertices(std::vector<CShapeVertex*>& vertices) override;
    void Offset(const double& dx, const double& dy, const double& dz) override;
    void Scale(const double& sx, const double& sy, const double& sz) override;
    void Rotate(const double& angle) override;

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }
    double GetAngle() const { return m_angle; }
    void SetAngle(double angle) { m_angle = angle; }
    double GetHeight() const { return m_height; }
    void SetHeight(double height) { m_height = height; }
    // The box of the last drawing, four screen corners (false before the first drawing).
    bool GetBox(float corners[8]) const;

private:
    QString m_text;
    float m_box[4][2] = {};
    bool m_hasBox = false;
    double m_angle = 0.0;
    double m_height = 0.0;
};
