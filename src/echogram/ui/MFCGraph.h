#pragma once
// The program's two-dimensional line graph: up to three series of points against numeric axes,
// with a title, axis titles, a light grid, tick labels, mouse-wheel zoom about the pointer and,
// when asked, tracking of the point nearest to the pointer. Dialogs embed it; the owner fills the
// series, sets the ranges and asks for a redraw - the graph never reads program data itself.
//
// The graph draws into an off-screen canvas of its own size and shows that picture. A full
// drawing (Redraw) measures the tick labels, draws everything and keeps a copy; pointer activity
// only draws the crosshair and the selection over that copy. Notifications go to the owner
// through Notify, and only while a point is tracked.
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "canvas/Canvas.h"
#include "echogram/GraphScale.h"

// A notification: the graph's identifier, the code and the tracked point.
struct NMGRAPH {
    int idFrom = 0;
    unsigned code = 0;
    double x = 0.0;
    double y = 0.0;
    std::uint32_t user = 0;
};

class CMFCGraph : public QWidget {
    Q_OBJECT
public:
    // Notification codes.
    enum : unsigned {
        GN_TRACK = 1124,      // the tracked point was (re)found during a pointer move
        GN_LBUTTON = 1125,    // the left button went down
        GN_RBUTTON = 1126,    // the right button went down
        GN_RANGE = 1128,      // the extent changed by fitting or by wheel zoom
        GN_LEAVE = 1129,      // the pointer left the graph
    };
    // A vertical marker at a data x with its text.
    struct Label {
        double x = 0.0;
        QString text;
    };

    explicit CMFCGraph(QWidget* parent = nullptr);
    ~CMFCGraph() override;

    // Places the graph at rect of parent with the identifier id (handed back in notifications),
    // lays it out for that size and takes the keyboard focus. The graph keeps this size.
    bool Create(const QRect& rect, QWidget* parent, int id);

    void AddPoint(double x, double y, std::uint32_t user = 0);   // series 1 (red)
    void AddPoint3(double x, double y, std::uint32_t user = 0);  // series 3 (blue)
    // Deletes every point and label and forgets the tracked point; extent and zoom level stay.
    void RemoveAll();
    // The smaller of a and b becomes the minimum; the zoom level stays.
    void SetRangeX(double a, double b);
    void SetRangeY(double a, double b);
    // The extent of all points (margins added, y rounded out to whole numbers); zoom level 0.
    void FitToData();
    // Draws everything and keeps the picture for the pointer's overlay.
    void Redraw();

    // Settings the owner sets after Create and before Redraw.
    QString title;
    QString xAxisTitle;
    QString yAxisTitle;
    double xDivisions = 8.0;   // 0 or less: no vertical grid lines and no x tick labels
    double yDivisions = 10.0;  // 0 or less: no horizontal grid lines and no y tick labels
    double xMargin = 0.0;
    double yMargin = 0.0;
    double lineWidth = 1.0;
    bool yReversed = false;
    bool xReversed = false;
    bool zoomX = true;
    bool zoomY = true;
    bool selection = false;
    bool tracking = false;
    bool plain = false;
    bool showXTickLabels = true;
    bool showYTickLabels = true;

    // Series 2 (green) and the labels have no adding operation; they are drawn and searched
    // like the others.
    std::vector<CGraphPoint> series2;
    std::vector<Label> labels;

    const CGraphExtent& Extent() const { return m_extent; }
    int ZoomLevel() const { return m_zoomLevel; }
    const std::vector<CGraphPoint>& Series1() const { return m_series1; }
    const std::vector<CGraphPoint>& Series3() const { return m_series3; }
    std::optional<CGraphPoint> TrackedPoint() const { return m_tracked; }
    // Plot rectangle in pixels (left, top, right, bottom) of the last layout.
    CRectF PlotRect() const;
    // What the graph shows now.
    QImage Picture() const;

signals:
    void Notify(const NMGRAPH& notification);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Layout();
    void DrawAll();
    void DrawOverlay();
    void Send(unsigned code);
    void ClearSelection();
    void UpdateCursor();
    double ToPixelX(double x) const;
    double ToPixelY(double y) const;
    void DrawSeries(const std::vector<CGraphPoint>& points, const QBrush* brush);

    int m_id = 0;
    CGraphExtent m_extent;
    int m_zoomLevel = 0;
    std::vector<CGraphPoint> m_series1;
    std::vector<CGraphPoint> m_series3;

    // Layout (left, top, width, height).
    QRectF m_client;
    QRectF m_inner;
    QRectF m_plot;
    float m_yTickLabelWidth = 0.0f;
    float m_xTickLabelHeight = 0.0f;
    float m_titleHeight = 0.0f;
    float m_xTitleHeight = 0.0f;
    float m_yTitleHeight = 0.0f;

    // Pointer.
    std::optional<CGraphPoint> m_tracked;
    std::optional<QPointF> m_selectionStart;
    std::optional<QPointF> m_selectionEnd;
    bool m_armed = false;
    bool m_dragging = false;

    std::unique_ptr<CCanvas> m_canvas;
    QImage m_cache;
    bool m_drawn = false;
    std::vector<float> m_scratch;   // pixel coordinates of the series being drawn
};
