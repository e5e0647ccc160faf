#pragma once
// The echogram window: the echo samples of one sounder channel as a time-by-depth image with the
// bottom depths, digitised points, annotations and markers over it. Stored data is loaded from a
// raw data file's BIN file and can be zoomed, scrolled, hovered, picked and selected; in live
// mode the window keeps a ring of the newest 1000 columns and its x axis is a running index.
//
// The window draws into an off-screen canvas of its own size and shows that picture; a full pass
// (Redraw) rebuilds it and keeps a copy as the frame bitmap, the overlay pass (mouse activity)
// draws over that copy. Mouse activity is reported to the owner through Notify.
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "echogram/EchoGramColumn.h"
#include "echogram/Heatmap.h"
#include "echogram/ui/EchoGramDetail.h"
#include "canvas/Canvas.h"
#include <QPointer>

class CConfiguration;
class CRawDataFile;
struct CEchoGramSettings;

// What the window tells its owner: a code 1224 .. 1232 and four values.
struct NMECHOGRAM {
    unsigned code = 0;
    double value1 = 0.0;
    double value2 = 0.0;
    double value3 = 0.0;          // a double, or 0 where the third value is a pointer
    const void* pointer = nullptr; // the third value where it is a pointer (column or point tag)
    double value4 = 0.0;
};

class CEchoGram : public QWidget {
    Q_OBJECT
public:
    struct CPointRecord {
        double x = 0.0;
        double y = 0.0;
        const void* tag = nullptr;
    };
    struct CAnnotation {
        double time = 0.0;
        QString text;
    };
    struct CMarker {
        double x = 0.0;
        double y = 0.0;
    };

    explicit CEchoGram(QWidget* parent = nullptr);
    ~CEchoGram() override;

    // Places the window in its parent, creates its canvas, lays it out and takes the focus.
    bool Create(QWidget* parent, const QRect& rect, int id = 0);
    // New canvas size, client size, layout and scales; nothing without a canvas.
    void Resize(int width, int height);

    // Where the settings, the vertical unit and the raw data files come from: the application
    // object when not set.
    void SetConfiguration(CConfiguration* config) { m_config = config; m_configSet = true; }
    void SetVerticalUnit(int unit) { m_verticalUnit = unit; }
    void SetRawDataFilesAvailable(bool available) { m_filesAvailable = available ? 1 : 0; }

    // ---- data
    bool LoadFromBin(CRawDataFile* file, int channel);
    void AddColumn(std::unique_ptr<CEchoGramColumn> column);
    void AddColumn(CEchoGramColumn* column) { AddColumn(std::unique_ptr<CEchoGramColumn>(column)); }
    void AddAnnotation(double time, const QString& text);
    void AddPointA(double x, double y, const void* tag = nullptr);
    void AddPointB(double x, double y, const void* tag = nullptr);
    void AddMarker(double x, double y);
    void ClearMarkers();
    void RemoveAll();
    int SetRawDataFile(CRawDataFile* file);

    // ---- view
    void ResetExtents();
    void SetExtentX(double minimum, double maximum);
    void SetExtentY(double minimum, double maximum);
    void SetDepthRange(double minimum, double maximum);
    void ZoomToExtents();
    void ResetDepthExtent();
    void ZoomIn(double x, double y);
    void ZoomOut(double x, double y);
    void ZoomInCentre();
    void ZoomOutCentre();
    bool CanZoomIn() const;
    bool CanZoomOut() const;
    void ScrollToStart();
    void ScrollLeft();
    void ScrollRight();
    void ScrollToEnd();
    void GetTimeExtent(double& minimum, double& maximum) const;
    void GetDepthExtent(double& minimum, double& maximum) const;
    bool HasData() const;
    QPointF WorldToScreen(double x, double y) const;
    QPointF ScreenToWorld(double px, double py) const;

    // ---- selection and hover
    void SelectPoints(double x1, double x2);
    bool IsPointSelected(const void* tag, double x1, double y1, double x2, double y2) const;
    void ClearSelection(bool redraw);
    QRectF GetSelectionBox() const; // world: x min, y min as the corner, widths positive
    void SelectColumnAt(double time);

    // ---- drawing
    void Redraw();
    void RedrawOverlay();
    void LoadPalette();
    bool RenderToDC(QPaintDevice* device, const QRect& rect);
    void Print(QPaintDevice* device, int x, int y, int width, int height);

    // ---- state the owners set and read
    std::uint16_t channel = 1;
    double xMin, xMax, yMin, yMax;
    double fullXMin, fullXMax;
    double depthRangeMin = 0.0, depthRangeMax = 0.0;
    double xDivisions = 8.0, yDivisions = 10.0;
    int zoomLevel = 0;
    int minZoomLevel = 0, maxZoomLevel = 20;
    float lineWidth = 1.0f;
    std::uint16_t imageWidth = 1000, imageHeight = 500;
    double liveCounter = 0.0;
    bool xReversed = false, yReversed = false;
    bool xLabels = false, yLabels = true;
    bool xZoom = true, yZoom = false;
    bool live = false;
    bool showDepths = true;
    bool pointsMode = false;
    bool crosshair = true;
    bool selection = false;
    bool pickMode = false;
    QString xTitle, yTitle, chartTitle;
    QPointer<CEchoGramDetail> detail; // not owned

    const std::deque<std::unique_ptr<CEchoGramColumn>>& Columns() const { return m_columns; }
    const std::vector<CPointRecord>& SeriesA() const { return m_seriesA; }
    const std::vector<CPointRecord>& SeriesB() const { return m_seriesB; }
    const std::vector<const CPointRecord*>& SelectionA() const { return m_selectionA; }
    const CEchoGramColumn* HoverColumn() const { return m_hoverColumn; }
    const CPointRecord* HoverPoint() const { return m_hoverPoint; }
    const CHeatmap& Palette() const { return m_palette; }
    const QImage& FrameBitmap() const { return m_frame; }
    const QImage& ColumnImage() const { return m_columnImage; }
    // The picture the window shows (its canvas).
    QImage Picture() const;
    QRectF PlotRect() const { return QRectF(m_plot.left, m_plot.top, m_plot.right - m_plot.left, m_plot.bottom - m_plot.top); }
    QRectF InnerRect() const { return QRectF(m_inner.left, m_inner.top, m_inner.right - m_inner.left, m_inner.bottom - m_inner.top); }
    bool HasCanvas() const { return m_canvas != nullptr; }

signals:
    void Notify(const NMECHOGRAM& notification);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CConfiguration* Config() const;
    int VerticalUnit() const;
    bool FilesAvailable() const;
    void Send(unsigned code, double v1 = 0, double v2 = 0, double v3 = 0, const void* pointer = nullptr, double v4 = 0);
    void NotifyHover();
    CEchoGramColumn* NearestColumn(double time) const;
    void ForgetColumn(const CEchoGramColumn* column);
    void UpdateCursor();
    bool ZoomInAllowed() const;
    bool ZoomOutAllowed() const;
    void UpdateScales();

    // drawing (EchoGramDraw.cpp)
    void Measure();
    void UpdateLayout();
    void DrawBackground();
    void DrawNoData();
    void DrawTitles();
    void DrawGrid();
    void DrawLabels();
    void DrawWarning();
    void DrawColumnImage(const CEchoGramSettings* settings);
    void DrawDepthRecords();
    void DrawSeries();
    void DrawAnnotations(const CEchoGramSettings* settings);
    void BuildColumnImage(const CEchoGramSettings& settings);
    QString LabelText(double value) const;

    std::deque<std::unique_ptr<CEchoGramColumn>> m_columns;
    std::vector<CAnnotation> m_annotations;
    std::vector<CPointRecord> m_seriesA, m_seriesB;
    std::vector<CMarker> m_markers;
    std::vector<const CPointRecord*> m_selectionA, m_selectionB;
    CRawDataFile* m_rawDataFile = nullptr;

    const CEchoGramColumn* m_hoverColumn = nullptr;
    const CPointRecord* m_hoverPoint = nullptr;
    float m_box[4] = {0, 0, 0, 0};
    bool m_armed = false;
    bool m_dragging = false;

    std::unique_ptr<CCanvas> m_canvas;
    CHeatmap m_palette;
    QImage m_frame;
    QImage m_columnImage;

    CRectF m_client, m_inner, m_plot;
    double m_sx = 0.0, m_sy = 0.0;
    float m_widestYLabel = 0, m_tallestXLabel = 0, m_xTitleHeight = 0, m_yTitleWidth = 0, m_titleHeight = 0,
          m_warningHeight = 0;

    CConfiguration* m_config = nullptr;
    bool m_configSet = false;
    int m_verticalUnit = 0;  // 0: ask the application
    int m_filesAvailable = -1; // -1: ask the application
    bool m_painted = false;
};
