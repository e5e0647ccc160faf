// The mouse tools of the survey view: what a click, a drag, the wheel and the right button do in
// each tool mode, the position texts of the cursor, the tool windows and the rubber shapes.
//
// Tool modes (the survey options' tool field): 0 Info, 1 Zoom In, 2 Zoom Out, 3 Zoom Window,
// 4 Move Map, 5 Distance, 7 Draw Boundary, 8 Drag Map, 9 Area, 10 Cross Section (6 is not used).
// The two-click tools (3, 5, 7, 9, 10) keep "first click pending" between their clicks; the rubber
// shapes are painted from the view's state over the live pass and the window is repainted with
// update(), so nothing has to be drawn twice to be removed.
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "acquisition/GlobalOptions.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "map/ChartView.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/MapContext.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"
#include "map/ui/DialogDistance.h"
#include "map/ui/DialogQuery.h"
#include "map/ui/SurveyView.h"
#include "project/Areas.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"


namespace {

// Lists the tools that may keep m_firstClickPending set; OnMouseMove drops the flag when it finds
// it under another mode. A new tool that waits for a second click has to be added here, or the
// first mouse move after its first click would end it.
bool IsTwoClickTool(int mode)
{
    return mode == TOOL_ZOOM_WINDOW || mode == TOOL_DISTANCE || mode == TOOL_DRAW_BOUNDARY || mode == TOOL_AREA ||
           mode == TOOL_CROSS_SECTION;
}

// Rounds to the nearest pixel: 99.7 gives 100 and -0.6 gives -1, where a plain cast would pull
// both towards zero.
QPoint ToScreen(const CChartView* view, double x, double y)
{
    return QPoint(static_cast<int>(std::lround(view->WorldToScreenX(x, y))),
                  static_cast<int>(std::lround(view->WorldToScreenY(x, y))));
}

} // namespace

// Gives -1 when there are no options. No tool has that value, so CloseOtherToolWindows then closes
// the three windows it looks after and PaintToolOverlays paints no rubber shape.
int CSurveyView::ToolMode()
{
    CGlobalOptions* options = MapContext().options;
    return options ? options->cursorTool : -1;
}

// The anchor is kept as a pixel, for painting, and as a map position, from which OnMouseWheel
// finds the pixel again after a zoom. The end is left null, so PaintToolOverlays paints no line or
// rectangle until the mouse has moved.
void CSurveyView::StartRubberShape(QPoint point, double x, double y)
{
    m_firstClickPending = true;
    m_startScreen = point;
    m_startX = x;
    m_startY = y;
    m_endScreen = QPoint();
}

// Runs the current tool for one press. In the two-click tools m_firstClickPending tells the first
// click from the next one, and OnMouseMove moves the shape's end in between. Zoom Window, Distance
// and Cross Section clear the flag on the second click; Draw Boundary and Area keep it and take
// more points until the right button leads to FinishPendingTool.
void CSurveyView::OnLButtonDown(QPoint point)
{
    CGlobalOptions* options = MapContext().options;
    if (!options || !ProjectLists().areas || !m_chartView)
        return;
    // A hit uses up the press: the tool below then neither zooms nor sets a point.
    if (HitTest(point, false, true))
        return;
    double x = 0.0, y = 0.0;
    ScreenToWorld(point, x, y);
    const int mode = options->cursorTool;
    switch (mode) {
    case TOOL_INFO: QueryAt(point); break;
    case TOOL_ZOOM_IN:
        m_chartView->ZoomInAt(point.x(), point.y());
        RedrawAll();
        break;
    case TOOL_ZOOM_OUT:
        m_chartView->ZoomOutAt(point.x(), point.y());
        RedrawAll();
        break;
    case TOOL_MOVE_MAP:
        m_chartView->CenterAtScreenPoint(point.x(), point.y());
        RedrawMoved();
        break;
    case TOOL_ZOOM_WINDOW:
        if (!m_firstClickPending) {
            StartRubberShape(point, x, y);
        } else {
            m_firstClickPending = false;
            // Works on pixels, so the anchor's pixel must fit the view as it is now; OnMouseWheel
            // sees to that when the zoom changes between the two clicks.
            m_chartView->ZoomToRect(m_startScreen.x(), m_startScreen.y(), point.x(), point.y());
            m_endScreen = QPoint();
            RedrawAll();
        }
        break;
    case TOOL_DISTANCE:
    case TOOL_CROSS_SECTION:
        if (!m_firstClickPending) {
            StartRubberShape(point, x, y);
        } else {
            m_firstClickPending = false;
            // The windows are fed from m_endX and m_endY, so the end is stored before they are
            // updated. Clearing m_endScreen afterwards takes away only the painted line; the
            // window stays open with its result.
            m_endScreen = point;
            m_endX = x;
            m_endY = y;
            if (mode == TOOL_DISTANCE)
                UpdateDistanceWindow(true);
            else
                UpdateToolWindow(TOOL_CROSS_SECTION, true);
            m_endScreen = QPoint();
            DrawLive();
        }
        break;
    case TOOL_DRAW_BOUNDARY: {
        CAreas* areas = ProjectLists().areas;
        if (!m_firstClickPending) {
            CArea* area = areas->AddNew();
            // Leaves before the flag is set, so that without a new area the tool still waits for
            // its first click.
            if (!area)
                return;
            area->digitising = true;
            area->AddVertex(x, y);
            m_drawnBoundary = area;
            NotifyFrame(1054);
            m_firstClickPending = true;
        } else if (m_drawnBoundary && areas->Contains(m_drawnBoundary)) {
            // Contains is asked before this because the boundary may have left the project's list
            // since the last click.
            m_drawnBoundary->AddVertex(x, y);
        }
        // Done on each click, so the rubber line starts at the newest vertex and not at the first
        // one.
        m_startScreen = point;
        m_startX = x;
        m_startY = y;
        m_endScreen = QPoint();
        RedrawData(true);
        break;
    }
    case TOOL_DRAG_MAP:
        // The press only prepares the drag. m_dragging is set by the first move, so a press and
        // release on the spot leaves the map where it is.
        m_pressScreen = point;
        m_endScreen = point;
        m_dragOffset = QPoint();
        m_selectedKind = KIND_MAP;
        setCursor(m_handCursor);
        break;
    case TOOL_AREA:
        // The polyline has one vertex more than there were clicks. A click at A gives A, A; the
        // mouse takes the second vertex to B, and a click there appends the next moving end,
        // giving A, B, B.
        m_measuringPolyline->AddPoint(x, y, 0.0);
        if (!m_firstClickPending) {
            // The second vertex is the moving end that follows the cursor.
            m_measuringPolyline->AddPoint(x, y, 0.0);
            m_firstClickPending = true;
            m_startScreen = point;
            m_startX = x;
            m_startY = y;
        } else {
            UpdateToolWindow(TOOL_AREA, true);
        }
        update();
        break;
    default: break;
    }
}

// Ends a drag and clears the drag state even when nothing was dragged. DropDragged has to come
// first, while the grabbed object, its owner and the undo copy are still set.
void CSurveyView::OnLButtonUp(QPoint point)
{
    if (m_dragging && m_chartView) {
        if (m_selectedKind == KIND_MAP) {
            double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0, cx = 0.0, cy = 0.0;
            ScreenToWorld(m_pressScreen, x1, y1);
            ScreenToWorld(point, x2, y2);
            m_chartView->GetCenter(cx, cy);
            // The centre moves against the drag, which brings the grabbed place under the cursor:
            // pressed at map x 1000 and released at 1040, a view centred on 5000 goes to 4960.
            m_chartView->CenterOn(cx - (x2 - x1), cy - (y2 - y1));
            // Cleared before the redraw, because PaintToolOverlays paints the shifted preview for
            // as long as it is set.
            m_dragging = false;
            SetDocumentModified();
            RedrawMoved();
        } else {
            DropDragged(point);
        }
    }
    m_dragging = false;
    m_selectedKind = KIND_NONE;
    m_grabbed = nullptr;
    m_grabbedOwner = nullptr;
    m_undoCopy.reset();
    m_dragOffset = QPoint();
    UpdateCursor();
    update();
}

// Serves a running drag, the position texts and the pending shape in one pass. The pending flag is
// tested a second time further down because a change of tool may have cleared it on the way; the
// anchor then follows the cursor again until the next first click.
void CSurveyView::OnMouseMove(QPoint point, bool leftButton)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CGlobalOptions* options = MapContext().options;
    if (m_chartView && app && app->cfg && app->config && options) {
        const int mode = options->cursorTool;
        if (leftButton) {
            if (m_grabbed) {
                m_dragging = true;
                DragSelected(point);
            } else if (mode == TOOL_DRAG_MAP && m_selectedKind == KIND_MAP) {
                // The preview shows the layers image moved with the cursor; the project's
                // objects are left out while the map is dragged.
                m_dragging = true;
                m_dragOffset = point - m_pressScreen;
                update();
            }
        }
        UpdatePositionTexts(point);
        CloseOtherToolWindows();
        double x = 0.0, y = 0.0;
        ScreenToWorld(point, x, y);
        if (m_firstClickPending) {
            if (!IsTwoClickTool(mode))
                m_firstClickPending = false;
            setFocus();
            switch (mode) {
            case TOOL_ZOOM_WINDOW:
                m_endScreen = point;
                m_endX = x;
                m_endY = y;
                update();
                break;
            case TOOL_DISTANCE:
            case TOOL_CROSS_SECTION:
                m_endScreen = point;
                m_endX = x;
                m_endY = y;
                if (mode == TOOL_DISTANCE)
                    UpdateDistanceWindow(false);
                else
                    UpdateToolWindow(TOOL_CROSS_SECTION, false);
                update();
                break;
            case TOOL_AREA:
                // Moves the spare last vertex added by OnLButtonDown, so the window measures the
                // polyline as if the next click came here.
                if (CShapeVertex* last = m_measuringPolyline->GetLastVertex()) {
                    last->x = x;
                    last->y = y;
                }
                UpdateToolWindow(TOOL_AREA, false);
                update();
                break;
            case TOOL_DRAW_BOUNDARY:
                if (m_drawnBoundary && ProjectLists().areas && ProjectLists().areas->Contains(m_drawnBoundary)) {
                    double distance = 0.0, angle = 0.0;
                    // Replaces the text only when the boundary gives a measurement, in the form
                    // "Distance: 12.500 Angle: 45.0".
                    if (m_drawnBoundary->MeasureFromLastVertex(x, y, distance, angle))
                        m_measureText = QString::asprintf("Distance: %.3lf Angle: %.1lf", distance, angle);
                }
                m_endScreen = point;
                m_endX = x;
                m_endY = y;
                update();
                break;
            default: break;
            }
        }
        if (!m_firstClickPending) {
            if (!m_dragging)
                m_endScreen = QPoint();
            m_startScreen = point;
            m_startX = x;
            m_startY = y;
        }
    }
    UpdateCursor();
    HitTest(point, false, false);
}

// A zoom makes the stored pixels of a pending shape stale, so they are worked out again from the
// map positions. This has to follow the zoom, since ToScreen uses the view as it is then. The Area
// line needs no such step: PaintToolOverlays projects its vertices at each paint.
void CSurveyView::OnMouseWheel(QPoint point, int delta)
{
    if (!m_chartView)
        return;
    if (delta < 0)
        m_chartView->ZoomOutAt(point.x(), point.y());
    else
        m_chartView->ZoomInAt(point.x(), point.y());
    if (m_firstClickPending) {
        CAreas* areas = ProjectLists().areas;
        const bool drawing = m_drawnBoundary && areas && areas->Contains(m_drawnBoundary) &&
                             ToolMode() == TOOL_DRAW_BOUNDARY;
        CShapeVertex* last = drawing ? m_drawnBoundary->GetLastVertex() : nullptr;
        // While a boundary is drawn, its own last vertex goes before m_startX and m_startY, so the
        // rubber line starts on the boundary as it now stands.
        m_startScreen = last ? ToScreen(m_chartView, last->x, last->y) : ToScreen(m_chartView, m_startX, m_startY);
        // m_endX and m_endY belong to the shape only once m_endScreen is set; before the first
        // move there is no end to convert.
        if (!m_endScreen.isNull())
            m_endScreen = ToScreen(m_chartView, m_endX, m_endY);
    }
    RedrawAll();
    update();
}

// Does the first of three things that applies: closes the query window in Info mode, finishes the
// pending tool, or opens the context menu. The first two return, so the press that ends something
// does not open the menu as well.
void CSurveyView::OnRButtonDown(QPoint point)
{
    CSurveyApp* app = CSurveyApp::GetApp();
    CGlobalOptions* options = MapContext().options;
    if (!app || !app->cfg || !MapContext().layers || !options)
        return;
    if (options->cursorTool == TOOL_INFO && m_queryWindow) {
        DestroyQueryWindow();
        return;
    }
    if (m_firstClickPending) {
        FinishPendingTool();
        return;
    }
    m_contextHit = HitTest(point, false, false);
    m_contextPoint = point;
    if (app->IsProjectOpen())
        ShowContextMenu(point);
}

// Ends the pending tool according to its mode, then runs into a common end that clears the rubber
// shape and goes back to Drag Map. Zoom Window has no case of its own: it has no window or object
// to clean up, so dropping the flag is enough.
void CSurveyView::FinishPendingTool()
{
    CGlobalOptions* options = MapContext().options;
    const int mode = options ? options->cursorTool : -1;
    switch (mode) {
    case TOOL_DISTANCE: DestroyDistanceWindow(); break;
    case TOOL_CROSS_SECTION: m_crossSectionWindow.reset(); break;
    case TOOL_AREA:
        // The polyline is emptied, not deleted: the area window was given a pointer to it and goes
        // only two steps later, and the next measurement fills the same object.
        m_measuringPolyline->Reset();
        DrawLive();
        m_areaWindow.reset();
        break;
    case TOOL_DRAW_BOUNDARY: {
        CArea* area = m_drawnBoundary;
        m_drawnBoundary = nullptr;
        CAreas* areas = ProjectLists().areas;
        if (!area || !areas || !areas->Contains(area))
            break;
        area->digitising = false;
        // The flag and m_drawnBoundary are both cleared before the dialog opens, so a repaint in
        // the meantime shows no rubber line.
        m_firstClickPending = false;
        // Only Cancel takes the drawn boundary away again.
        if (RunObjectDialog("CDialogBoundary", "Draw Boundary", area) != 2) {
            // The project has gained a boundary: it has to be saved.
            SetDocumentModified();
            RedrawData(true);
            break;
        }
        // The boundary has been in the project's list since its first click, so cancelling means
        // taking it out, with the same notice to the frame as when it was added.
        areas->Remove(area);
        NotifyFrame(1054);
        SetDocumentModified();
        RedrawData(true);
        break;
    }
    default: break;
    }
    m_firstClickPending = false;
    m_endScreen = QPoint();
    m_measureText.clear();
    if (options)
        options->cursorTool = TOOL_DRAG_MAP;
    update();
}

namespace {

// A chart feature carries its object class and attribute names as the catalogue codes; the query
// window shows their acronyms where the presentation library's catalogues know them.
void NameChartCodes(CShape* feature)
{
    IS52Renderer* s52 = MapContext().s52;
    CShapeAttributes* attributes = feature ? feature->GetAttributes() : nullptr;
    if (!s52 || !attributes)
        return;
    // Changes the pairs in place, which is why QueryAt passes a clone: the layer's own shape keeps
    // its codes.
    for (CShapeAttribute* pair = attributes->GetFirst(); pair; pair = attributes->GetNext()) {
        bool numeric = false;
        if (pair->name == QLatin1String("OBJL")) {
            // toInt gives 0 for text that is no number. The lookup still runs then, but numeric
            // keeps its result from being used; a code without an acronym also stays as it is.
            const QString acronym = s52->ObjectClassAcronym(pair->value.toInt(&numeric));
            if (numeric && !acronym.isEmpty())
                pair->value = acronym;
            continue;
        }
        const int code = pair->name.toInt(&numeric);
        const QString acronym = numeric ? s52->AttributeAcronym(code) : QString();
        if (!acronym.isEmpty())
            pair->name = acronym;
    }
}

} // namespace

// Goes through the visible layers from index 0 and stops at the first one with something at the
// point, so a lower index hides what later layers have there. After a miss the query window is
// left without a shape.
void CSurveyView::QueryAt(QPoint point)
{
    CLayers* layers = MapContext().layers;
    if (!layers || !m_chartView)
        return;
    for (int i = 0; i < layers->GetCount(); ++i) {
        CLayer* layer = layers->GetAt(i);
        if (!layer || !layer->visible)
            continue;
        double x = 0.0, y = 0.0;
        ScreenToWorld(point, x, y);
        ShowQueryShape(nullptr);
        if (layer->kind == LAYER_VECTOR && layers->showMaps) {
            CShape* shape = layer->FindShapeAt(m_chartView, x, y);
            if (layer->shapes)
                layer->shapes->Select(shape);
            RedrawAll();
            if (shape) {
                CShape* copy = shape->Clone();
                if (layer->format == MAP_S57)
                    NameChartCodes(copy);
                ShowQueryShape(copy);
                return;
            }
        }
        if (layer->kind == LAYER_MATRIX && layers->showGrids && layer->grid) {
            // The cell's vertex is temporary and freed by the unique_ptr; its values are copied
            // into a new point that goes to the query window.
            std::unique_ptr<CShapeVertex> cell(layer->grid->GetCellVertex(x, y));
            if (cell) {
                // This name hides the click's position, but only inside this block; the next layer
                // is searched with the click again.
                auto* point = new CShapePoint(cell->x, cell->y, cell->z);
                auto* attributes = new CShapeAttributes;
                attributes->AddFormatted(QStringLiteral("X"), "%.3lf", cell->x);
                attributes->AddFormatted(QStringLiteral("Y"), "%.3lf", cell->y);
                attributes->AddFormatted(QStringLiteral("Z"), "%.3lf", cell->z);
                point->SetAttributes(attributes);
                ShowQueryShape(point);
                return;
            }
        }
    }
}

void CSurveyView::UpdatePositionTexts(QPoint point)
{
    if (!m_chartView || !m_chartView->IsValid()) {
        m_geoText = m_gridText = m_measureText = QStringLiteral("N/A");
        return;
    }
    double x = 0.0, y = 0.0;
    ScreenToWorld(point, x, y);
    // Thirteen characters with leading zeros and three decimals: 1234.5 becomes 000001234.500, so
    // the text keeps its width while the cursor moves.
    m_gridText = QString::asprintf("X: %013.3lf  Y: %013.3lf", x, y);
    CSurveyApp* app = CSurveyApp::GetApp();
    if (app && app->config && MapContext().cfg) {
        CUnitsSettings units;
        app->config->GetUnits(units);
        double latitude = 0.0, longitude = 0.0;
        // Takes y before x, like MapToWGS84 in UpdateDistanceWindow. All are doubles, so swapped
        // arguments would still compile.
        m_chartView->GridToGeo(y, x, latitude, longitude);
        QString lat, lon;
        FormatLatitude(latitude, units.displayFormat, lat);
        FormatLongitude(longitude, units.displayFormat, lon);
        m_geoText = lat + QLatin1Char(' ') + lon;
    }
}

// Called from OnMouseMove, so after a change of tool the old tool's window goes at the next move
// over the view, wherever the mode was changed.
void CSurveyView::CloseOtherToolWindows()
{
    const int mode = ToolMode();
    if (mode != TOOL_DISTANCE)
        DestroyDistanceWindow();
    if (mode != TOOL_AREA)
        m_areaWindow.reset();
    if (mode != TOOL_CROSS_SECTION)
        m_crossSectionWindow.reset();
}

void CSurveyView::UpdateCursor()
{
    setCursor(m_dragging ? m_handCursor : m_crossCursor);
}

// Deletes the windows at once, whereas DestroyQueryWindow only tells the query window to go and
// lets it delete itself.
void CSurveyView::DestroyToolWindows()
{
    DestroyDistanceWindow();
    if (m_queryWindow) {
        // Gone with the view: it must not reach back into it.
        m_queryWindow->onDestroyed = nullptr;
        delete m_queryWindow;
        m_queryWindow = nullptr;
    }
    m_areaWindow.reset();
    m_crossSectionWindow.reset();
}

// Makes the window on first use and takes the same one for later queries. The view keeps no
// pointer to the shape it hands over; null stands for nothing found.
void CSurveyView::ShowQueryShape(CShape* shape)
{
    if (!m_queryWindow) {
        m_queryWindow = new CDialogQuery(this);
        // Forgets the window when it goes by itself, so the next query makes a new one. The
        // callback holds this, so it has to be cleared wherever the view lets go of the window
        // first, as the two destroying methods do.
        m_queryWindow->onDestroyed = [this](CDialogQuery* window) {
            if (m_queryWindow == window)
                m_queryWindow = nullptr;
        };
    }
    if (m_queryWindow->isHidden())
        m_queryWindow->show();
    m_queryWindow->SetShape(shape);
}

void CSurveyView::DestroyQueryWindow()
{
    // The window puts the map back into Drag Map, clears the layers' selection and asks for a full
    // redraw as it goes; it deletes itself once its queued events are handled.
    if (CDialogQuery* window = m_queryWindow) {
        // Let go of before DestroyWindow: the old window may still wait for its deletion when the
        // next query opens a new one.
        m_queryWindow = nullptr;
        window->onDestroyed = nullptr;
        window->DestroyWindow();
    }
}

// Measures between map positions, not pixels, so a zoom between the clicks does not change the
// result. Both ends are set before Recalculate. Mouse moves only refresh the window; the second
// click also asks for it to be activated.
void CSurveyView::UpdateDistanceWindow(bool focus)
{
    CCfg* cfg = MapContext().cfg;
    if (!cfg)
        return;
    if (!m_distanceWindow)
        m_distanceWindow = new CDialogDistance(this);
    double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
    cfg->MapToWGS84(m_startY, m_startX, lat1, lon1);
    cfg->MapToWGS84(m_endY, m_endX, lat2, lon2);
    m_distanceWindow->SetFrom(lat1, lon1);
    m_distanceWindow->SetTo(lat2, lon2);
    if (m_distanceWindow->isHidden())
        m_distanceWindow->show();
    m_distanceWindow->Recalculate();
    if (focus)
        m_distanceWindow->activateWindow();
}

void CSurveyView::DestroyDistanceWindow()
{
    delete m_distanceWindow;
    m_distanceWindow = nullptr;
}

// Gives the area window for Area and the cross section window for any other mode. The window is
// made by its factory when first needed and kept in the view until it is reset. Without a factory
// the result is null, and UpdateToolWindow does nothing.
IMapToolWindow* CSurveyView::ToolWindow(int mode)
{
    std::unique_ptr<IMapToolWindow>& window = mode == TOOL_AREA ? m_areaWindow : m_crossSectionWindow;
    const auto& factory = mode == TOOL_AREA ? areaWindowFactory : crossSectionWindowFactory;
    if (!window && factory)
        window.reset(factory(this));
    return window.get();
}

void CSurveyView::UpdateToolWindow(int mode, bool focus)
{
    IMapToolWindow* window = ToolWindow(mode);
    if (!window)
        return;
    // The area window gets a pointer to the view's own polyline, moving end included, while the
    // cross section gets plain map coordinates. The data goes in before Update is called.
    if (mode == TOOL_AREA)
        window->SetPolyline(m_measuringPolyline.get());
    else
        window->SetLine(m_startX, m_startY, m_endX, m_endY);
    if (QWidget* widget = window->Widget(); widget && widget->isHidden())
        widget->show();
    window->Update(focus);
}

// Paints either the map drag preview or the rubber shape of the pending tool, never both. It only
// reads the state that the mouse handlers leave behind.
void CSurveyView::PaintToolOverlays(QPainter& painter)
{
    if (m_dragging && m_selectedKind == KIND_MAP) {
        // The shifted image leaves a strip of the window uncovered; without the white fill the old
        // picture would show there.
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(m_dragOffset, m_layersBitmap);
        return;
    }
    if (!m_firstClickPending || !m_chartView)
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const int mode = ToolMode();
    switch (mode) {
    case TOOL_ZOOM_WINDOW:
        if (!m_endScreen.isNull()) {
            painter.setPen(QPen(Qt::black, 1));
            // Corners on the two clicked pixels (a QRect from two points would reach one pixel further).
            const QPoint topLeft(std::min(m_startScreen.x(), m_endScreen.x()), std::min(m_startScreen.y(), m_endScreen.y()));
            const QSize size(std::abs(m_endScreen.x() - m_startScreen.x()), std::abs(m_endScreen.y() - m_startScreen.y()));
            // Clicks at x 30 and 10 give left 10 and width 20, and the one-pixel outline then
            // covers 10 to 30, whichever corner came first.
            painter.drawRect(QRect(topLeft, size));
        }
        break;
    case TOOL_DISTANCE:
    case TOOL_CROSS_SECTION:
        if (!m_endScreen.isNull()) {
            painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
            painter.drawLine(m_startScreen, m_endScreen);
        }
        break;
    case TOOL_DRAW_BOUNDARY:
        if (m_drawnBoundary && !m_endScreen.isNull()) {
            painter.setPen(QPen(Qt::black, 1));
            painter.drawLine(m_startScreen, m_endScreen);
        }
        break;
    case TOOL_AREA: {
        const size_t count = m_measuringPolyline->GetVertexCount();
        if (count < 2)
            break;
        QPolygon line;
        for (unsigned i = 0; i < count; ++i) {
            const CShapeVertex* v = m_measuringPolyline->GetVertex(i);
            // Projected from the map positions at each paint, so the line stays in place when the
            // view is zoomed or moved during the measurement.
            line << ToScreen(m_chartView, v->x, v->y);
        }
        painter.setPen(QPen(Qt::black, 2));
        painter.drawPolyline(line);
        break;
    }
    default: break;
    }
}

void CSurveyView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

void CSurveyView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

void CSurveyView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no single button, so the held ones are asked. The rubber shapes also need
    // moves with no button down, which Qt sends only with mouse tracking on.
    OnMouseMove(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

// Qt sends the second press of a quick double click here and not to mousePressEvent, so the tools
// see only the first press of the pair.
void CSurveyView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        FitAll();
}

void CSurveyView::wheelEvent(QWheelEvent* event)
{
    OnMouseWheel(event->position().toPoint(), event->angleDelta().y());
}
