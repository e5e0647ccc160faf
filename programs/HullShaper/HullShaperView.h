#pragma once
// The designer's drawing: the current view of the design on a canvas, with drawing of polylines,
// dragging of vertices, reference points and anchors, zoom and pan, and a context menu of edits.
#include <QPoint>
#include <QWidget>
#include <memory>

#include "canvas/Canvas.h"

class CHullShaperApp;
class CShapePolyline;
class CShapeVertex;
struct CAnchor;
class QMenu;

// Hit kinds.
enum : int { HIT_NONE = 0, HIT_ANCHOR = 6, HIT_VERTEX = 7, HIT_GPS = 12, HIT_TXD = 13, HIT_PIV = 14, HIT_MOT = 15 };

class CHullShaperView : public QWidget {
    Q_OBJECT
public:
    explicit CHullShaperView(CHullShaperApp& app, QWidget* parent = nullptr);
    ~CHullShaperView() override;

    // Notifications routed by the main frame (1124 repaints).
    void OnUser(unsigned code);
    // The design changed under the view (objects may be gone): forget what was hit or selected.
    void ForgetObjects();
    // View commands: 32786 show all, 32788 draw polyline, and the context-menu commands 32789 to
    // 32798, 32815, 32816 (at the context point).
    void OnCommand(int id);
    bool IsDrawing() const { return m_drawing; }
    // The menu a right click at the point shows (after the hit test there); the caller owns it.
    QMenu* CreateContextMenu(const QPoint& point);

    QString CursorText() const { return m_cursorText; }
    QString UnitsText() const;
    int HitKind() const { return m_hitKind; }
    // Screen position of a world point (whole pixels, as hit and drawn).
    QPoint ToScreen(double x, double y) const;

signals:
    void cursorTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool HitTest(const QPoint& point, bool openEditor);
    void WorldAt(const QPoint& point, double& x, double& y) const;
    void OnRightButton(const QPoint& point);
    void ShowAllShapes();
    void AddVertexAt(const QPoint& point);
    void AddAnchorAt(const QPoint& point);
    void RemoveHitObject();
    void ClearHit();
    void Paint();

    CHullShaperApp& m_app;
    CCanvas m_canvas;
    std::unique_ptr<CShapePolyline> m_drawn;
    bool m_drawing = false;
    bool m_dragging = false;
    bool m_leftDown = false;
    int m_hitKind = HIT_NONE;
    CShapeVertex* m_hitVertex = nullptr;   // a reference point or a polyline vertex
    CAnchor* m_hitAnchor = nullptr;
    QPoint m_bandEnd;
    QPoint m_lastVertex;
    QPoint m_contextPoint;
    QString m_cursorText;
};
