#pragma once
// The survey chart in the middle of the main window: map layers, the project's objects, the raw data
// tracks, the live vessel, AIS targets and alarms, and the mouse tools that navigate, measure and
// edit on it.
//
// Drawing runs in three passes. The full pass draws the background, the map layers and the grids
// into the layers image; the data pass draws the layers image, the tracks and the project's objects
// and the chart furniture into the data image; the live pass (the paint handler) draws the data image
// with the vessel, the AIS targets and the banners onto the window. Each pass ends with the cheaper
// ones, so live data several times a second costs one image copy and the live overlays. The marker
// circle and the rubber shapes of the two-click tools are painted over the live pass from the view's
// own state (nothing is drawn into the window outside the paint handler).
//
// Every collaborator is reached through the application (CSurveyApp::GetApp(), ProjectLists(),
// MapContext()); when one a step needs is missing, the step does nothing.
//
// The implementation is split by topic: SurveyView.cpp (creation, passes, timers, messages, marker),
// SurveyViewPrint.cpp (printing, clipboard), SurveyViewCommands.cpp (keyboard view commands, status
// panes, command routing), SurveyViewMouse.cpp (mouse handlers, tools), SurveyViewEdit.cpp (hit test,
// drag and drop, context menu and its commands, undo and redo).
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "shell/mainframe/DialogSubject.h"

class CArea;
class CCanvas;
class CChartView;
class CDialogDistance;
class CDialogQuery;
class CShape;
class CShapePolyline;
class CViewPort;
class CWaypointSymbols;
class QMenu;
class QPainter;
class QPrinter;

// The windows of the processing tools that follow the view's rubber shapes (area of a polyline,
// instant cross section). The view creates them through the factories below and deletes them.
class IMapToolWindow {
public:
    virtual ~IMapToolWindow() = default;
    virtual QWidget* Widget() = 0;
    // The two ends of the rubber line in map coordinates (cross section).
    virtual void SetLine(double x1, double y1, double x2, double y2) { (void)x1, (void)y1, (void)x2, (void)y2; }
    // The measuring polyline (area window).
    virtual void SetPolyline(const CShapePolyline* polyline) { (void)polyline; }
    // Recomputes and shows; focus gives the window the keyboard focus.
    virtual void Update(bool focus) = 0;
};

class CSurveyView : public QWidget {
public:
    // WM_USER codes the view handles.
    enum : unsigned { UM_REDRAW_DATA = 1025, UM_REDRAW_ALL = 1124, UM_MAP_MARKER = 1094 };
    // Kinds of the selected object.
    enum : int {
        KIND_NONE = 0,
        KIND_WAYPOINT = 1,
        KIND_SOUNDING_RECORD = 2,
        KIND_COMMENT = 4,
        KIND_MAP = 5,
        KIND_VERTEX = 8,
        KIND_SECTION = 9,
        KIND_SECTION_END = 10,
        KIND_AIS_TARGET = 11,
    };

    explicit CSurveyView(QWidget* parent = nullptr);
    ~CSurveyView() override;

    // The map view in force (the last one constructed and not yet destroyed), or null.
    static CSurveyView* GetMapView();

    // Factories of the processing tool windows (area 559, cross section 948); empty: none.
    static std::function<IMapToolWindow*(QWidget* parent)> areaWindowFactory;
    static std::function<IMapToolWindow*(QWidget* parent)> crossSectionWindowFactory;

    // ---- passes, timers, messages (SurveyView.cpp)
    void RedrawAll();
    void RedrawData(bool withTracks);
    // After the view moved without a change of scale, rotation or size (pans, moving map, Drag
    // Map, Move Map): the cached images are moved with it and only the strips the move exposed
    // are drawn, the view being set on whole pixels from the one the images show; the full pass
    // otherwise (grids on, nothing kept of the images, the images not of this view).
    void RedrawMoved();
    // The live pass. Outside the paint handler it asks for a paint; the paint handler runs it.
    void DrawLive();
    void DrawMarker();
    // WM_USER codes sent to the view (1025, 1124, 1094); others are ignored.
    void OnUser(unsigned code, std::intptr_t payload);
    // Frees what a message meant for the view carries when there is no view to take it.
    static void DiscardMessage(unsigned code, std::intptr_t payload);
    // Timer 1 (250 ms, live data changed) and timer 2 (2 s, moving map and heading-up).
    void OnTimer(int id);
    void OnSize(int cx, int cy);

    // ---- printing and clipboard (SurveyViewPrint.cpp)
    // Print (57607, 57608) and preview (57609) through the print dialogs.
    void OnFilePrint(bool direct);
    void OnFilePrintPreview();
    // Renders the page onto a printer (or PDF printer) that is set up already; false when nothing
    // could be printed.
    bool OnPrint(QPrinter* printer);
    void CopyViewToClipboard();

    // ---- commands and status panes (SurveyViewCommands.cpp)
    // Runs a command of the view (view commands, context menu commands, undo, redo, print); false
    // when the id is not the view's.
    bool OnCommand(int id);
    // Whether a command of the view is enabled now (Undo, Redo).
    bool IsCommandEnabled(int id) const;
    void FitAll();
    // Text of status pane 102, 104, 105 or 106; the last three are reported as changed only when
    // the value behind them changed since the last call (changed may be null).
    QString GetPaneText(int id, bool* changed = nullptr);
    // Puts the four panes into the main window's status bar (102 always, the others when changed).
    void UpdateStatusPanes();

    // ---- mouse tools (SurveyViewMouse.cpp)
    // The tool in force: the survey options' tool field (-1 without options).
    static int ToolMode();
    void OnLButtonDown(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnMouseMove(QPoint point, bool leftButton);
    void OnMouseWheel(QPoint point, int delta);
    void OnRButtonDown(QPoint point);
    void QueryAt(QPoint point);

    // ---- editing (SurveyViewEdit.cpp)
    bool HitTest(QPoint point, bool edit, bool grab);
    void DragSelected(QPoint point);
    void DropDragged(QPoint point);
    void DeleteSelected();
    // Builds the context menu of a right click at the point (the caller shows or inspects it).
    QMenu* BuildContextMenu(QPoint point, bool hit);
    void ShowContextMenu(QPoint point);
    // The context menu commands (35002 to 35026, 33670) at the context point.
    bool OnContextCommand(int id);
    // The host of the web map that 35015 opens (profile "Preferences", "WebMapHost").
    static QString WebMapHost();

    // ---- state, read by tests and the panes
    const QImage& LayersBitmap() const { return m_layersBitmap; }
    const QImage& DataBitmap() const { return m_dataBitmap; }
    bool IsPrinting() const { return m_printing; }
    double MarkerX() const { return m_markerX; }
    double MarkerY() const { return m_markerY; }
    bool HasMarker() const { return m_hasMarker; }
    // True while the marker circle is painted (until the next live pass).
    bool IsMarkerShown() const { return m_markerShown; }
    int SelectedKind() const { return m_selectedKind; }
    void* SelectedObject() const { return m_selected; }
    bool IsFirstClickPending() const { return m_firstClickPending; }
    bool IsDragging() const { return m_dragging; }
    QPoint ContextPoint() const { return m_contextPoint; }
    CDialogDistance* DistanceWindow() const { return m_distanceWindow; }
    CDialogQuery* QueryWindow() const { return m_queryWindow; }
    // Position texts of the cursor (status pane 102) and the measuring polyline, for tests and panes.
    const QString& GeoText() const { return m_geoText; }
    const QString& GridText() const { return m_gridText; }
    const QString& MeasureText() const { return m_measureText; }
    const CShapePolyline* MeasuringPolyline() const { return m_measuringPolyline.get(); }
    IMapToolWindow* AreaWindow() const { return m_areaWindow.get(); }
    IMapToolWindow* CrossSectionWindow() const { return m_crossSectionWindow.get(); }
    // Counters of passes run, for tests and benchmarks.
    int fullPasses = 0;
    int dataPasses = 0;
    int livePasses = 0;
    // Full and data passes that drew only the strips a move exposed (counted in the two above too).
    int stripPasses = 0;
    // Pixels drawn afresh next to the strips a move exposes: what is drawn near a border of a view
    // (a mark, a symbol, a label of a point just outside it) reaches no further into it.
    static constexpr int kStripSeam = 64;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // ---- SurveyView.cpp
    bool OnCreate();
    // The contents of the two cached images: background, map layers and grids; the tracks and the
    // project's objects. The furniture goes over the second in FinishDataImage.
    void DrawLayers(CCanvas* canvas);
    // layersUnder: the canvas's picture is the layers image already.
    void DrawObjects(CCanvas* canvas, bool withTracks, bool layersUnder = false);
    // Keeps the canvas's picture as the objects image and puts the furniture over a copy of it
    // for the data image; then the live pass.
    void FinishDataImage(CCanvas* canvas, bool withTracks);
    // The off-screen surface of the passes bound to a clear picture of the window's size, or null:
    // the spare picture (taken from there) cleared when no one else holds it and it has that size,
    // else a new one. One canvas serves every pass, so its measured and laid-out texts carry over.
    CCanvas* PassCanvas(QImage* spare = nullptr);
    // The same surface bound to a copy of the layers image when it has the window's size (the
    // picture drawing the image over a clear one makes, for the price of a copy), made in the
    // last objects image when no one else holds it; null otherwise.
    CCanvas* PassCanvasOverLayers();
    bool ShiftCachedImages();
    void RunLivePass();
    // The overlays painted over the live pass: marker circle, rubber shapes, drag preview.
    void PaintOverlays(QPainter& painter);
    // Timer 2: moving map, then heading-up.
    void FollowVessel();
    bool TimersBlocked() const;
    // Ctrl+P's command and the keys of the view commands.
    static int CommandOfKey(int key, Qt::KeyboardModifiers modifiers);
    void RotateBy(double degrees);
    void AskRotation();
    // Shows a message over the view (clipboard results).
    void ShowMessage(const QString& text);

    // ---- SurveyViewMouse.cpp
    // The rubber shapes, the boundary being drawn, the measuring polyline and the Drag Map preview,
    // painted over the live pass.
    void PaintToolOverlays(QPainter& painter);
    void UpdatePositionTexts(QPoint point);
    void CloseOtherToolWindows();
    void UpdateCursor();
    void FinishPendingTool();
    // Deletes the tool windows (at destruction).
    void DestroyToolWindows();
    // The query and distance windows (created on first use, owned by the view).
    void ShowQueryShape(CShape* shape);
    void DestroyQueryWindow();
    void UpdateDistanceWindow(bool focus);
    void DestroyDistanceWindow();
    // The area (9) or cross-section (10) window, created on first use through its factory.
    IMapToolWindow* ToolWindow(int mode);
    void UpdateToolWindow(int mode, bool focus);
    // The first click of a two-click tool: the rubber shape starts at the point.
    void StartRubberShape(QPoint point, double x, double y);
    void ScreenToWorld(QPoint point, double& x, double& y) const;

    // ---- SurveyViewEdit.cpp
    void OpenWebMap(QPoint point);
    void AddWaypointAt(QPoint point);
    void AddCommentAt(QPoint point);
    void AddSoundingAt(QPoint point);
    void AddBoundaryPointAt(QPoint point);
    void AddSectionAt(QPoint point);
    void ReverseSelectedSection();
    void ActivateSelectedSection();
    // Stores a hit of the hit test (or opens the object's dialog when edit is set); true.
    bool TakeHit(int kind, void* object, void* owner, bool edit, bool grab);
    void EditObject(int kind, void* object, void* owner);
    // True while the selected object is still held by its list (or sounding, or boundary).
    bool SelectionIsLive() const;
    void TakeUndoCopy();
    void MoveGrabbedTo(QPoint point);
    // WM_USER code to the main frame at once (1054 explorer, 1104 section activated).
    void NotifyFrame(unsigned code);
    // A dialog of another subsystem (by class name) on one object: 1 OK, 2 Cancel, 0 not available
    // (then the user is told that what they asked for, what, is not available yet).
    int RunObjectDialog(const char* className, const char* what, const CDialogSubject& subject);
    void SetDocumentModified();

    // Drawing.
    CChartView* m_chartView = nullptr;      // the application's (not owned)
    std::unique_ptr<CCanvas> m_windowCanvas;
    std::unique_ptr<CCanvas> m_passCanvas;
    QImage m_layersBitmap;
    QImage m_dataBitmap;
    QImage m_objectsBitmap;                 // the data image without the furniture
    // The view the cached images show (set by the full pass), and whether the data image is of
    // that view, with the tracks.
    std::unique_ptr<CViewPort> m_cachedView;
    bool m_cacheWhole = false;
    bool m_printing = false;
    bool m_inPaint = false;
    double m_markerX = 0.0;
    double m_markerY = 0.0;
    bool m_hasMarker = false;               // set by a marker record (0, 0 included), cleared by 0
    bool m_markerShown = false;             // the circle is painted until the next live pass
    std::unique_ptr<CWaypointSymbols> m_symbols;
    QTimer m_timer1;
    QTimer m_timer2;

    // Tools.
    QCursor m_crossCursor;
    QCursor m_handCursor;
    int m_selectedKind = KIND_NONE;
    void* m_selected = nullptr;             // not owned
    void* m_selectedOwner = nullptr;        // the list, sounding or boundary holding it (not owned)
    void* m_grabbed = nullptr;              // not owned
    void* m_grabbedOwner = nullptr;
    std::shared_ptr<void> m_undoCopy;       // held while a drag runs (type by kind)
    std::uint64_t m_dragStep = 0;
    bool m_firstClickPending = false;
    bool m_dragging = false;
    QPoint m_startScreen;
    double m_startX = 0.0, m_startY = 0.0;
    QPoint m_endScreen;                     // (0, 0): none
    double m_endX = 0.0, m_endY = 0.0;
    QPoint m_pressScreen;                   // Drag Map press
    QPoint m_dragOffset;                    // Drag Map preview offset
    QPoint m_contextPoint;
    bool m_contextHit = false;
    std::unique_ptr<CShapePolyline> m_measuringPolyline;
    CArea* m_drawnBoundary = nullptr;       // owned by the boundary list
    QString m_geoText;
    QString m_gridText;
    QString m_measureText;
    int m_lastCoordSys = -1;
    int m_lastHorizontalUnit = -1;
    int m_lastVerticalUnit = -1;
    CDialogDistance* m_distanceWindow = nullptr;   // owned
    CDialogQuery* m_queryWindow = nullptr;         // owned
    std::unique_ptr<IMapToolWindow> m_areaWindow;
    std::unique_ptr<IMapToolWindow> m_crossSectionWindow;
};
