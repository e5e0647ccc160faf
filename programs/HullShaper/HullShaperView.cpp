/*
 * Shows the current view of the design and turns mouse input into edits of it. HitTest finds the
 * object under the cursor and leaves it in the hit fields, which dragging, the context menu and
 * removal then work on. Those fields are plain pointers into the design, so they must not be used
 * once their object is gone. A finished edit marks the document modified and sends the redraw and
 * tree notifications, which the main frame answers by repainting and by calling ForgetObjects.
 * Paint and HitTest share ToScreen, so reference points and anchors are hit where they are drawn.
 */
#include "HullShaper/HullShaperView.h"

#include <QMenu>
#include <algorithm>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cfloat>
#include <cmath>

#include "HullShaper/DialogOffsets.h"
#include "HullShaper/DialogVertex.h"
#include "HullShaper/HullShaperApp.h"
#include "canvas/Shape.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"

namespace {

// Packs a colour with red in the lowest byte: Rgb(255, 165, 0) is 255 + 165 * 256 = 42495.
constexpr uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

// The point is a pointer to member, so the constant table fits whichever application object the
// view holds.
struct SReferencePoint {
    CShapeVertex CHullShaperApp::*point;
    int kind;
    uint32_t color;
    const char* label;
};

// Drawn and hit in this order.
const SReferencePoint kReferencePoints[4] = {
    {&CHullShaperApp::gps, HIT_GPS, Rgb(255, 0, 0), "GPS"},
    {&CHullShaperApp::txd, HIT_TXD, Rgb(0, 0, 255), "TXD"},
    {&CHullShaperApp::piv, HIT_PIV, Rgb(0, 128, 0), "PIV"},
    {&CHullShaperApp::mot, HIT_MOT, Rgb(255, 165, 0), "MRU"},
};

// The box is 10 by 10 pixels and excludes its upper edge: for x = 100 it takes 95 to 104.
bool InHitBox(const QPoint& point, const QPoint& p)
{
    return p.x() >= point.x() - 5 && p.x() < point.x() + 5 && p.y() >= point.y() - 5 && p.y() < point.y() + 5;
}

} // namespace

CHullShaperView::CHullShaperView(CHullShaperApp& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    // Without tracking, moves arrive only while a button is down, and the cursor text and hand
    // cursor would not follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!m_canvas.Create(this))
        QMessageBox::critical(this, QStringLiteral("HullShaper"), m_canvas.GetLastError());
}

CHullShaperView::~CHullShaperView()
{
    // The view port belongs to the application object, so it must not keep a pointer to the canvas
    // that goes away here. Another canvas is left in place.
    if (m_app.viewPort.GetCanvas() == &m_canvas)
        m_app.viewPort.SetCanvas(nullptr);
}

void CHullShaperView::OnUser(unsigned code)
{
    if (code == UM_DESIGN_REDRAW)
        update();
}

void CHullShaperView::ForgetObjects()
{
    if (!m_hitVertex && !m_hitAnchor)
        return;
    // Reference points live as long as the application; anything else may be gone.
    ClearHit();
}

// Ends a drag together with the hit: with m_dragging left set, HitTest would refuse to search.
void CHullShaperView::ClearHit()
{
    m_hitKind = HIT_NONE;
    m_hitVertex = nullptr;
    m_hitAnchor = nullptr;
    m_dragging = false;
}

QPoint CHullShaperView::ToScreen(double x, double y) const
{
    const CViewPort& v = m_app.viewPort;
    const double sx = v.WorldToScreenXUnrotated(x);
    const double sy = v.WorldToScreenYUnrotated(y);
    // Cuts off the fraction, so 12.9 becomes 12. Converting a NaN or a value outside the int range
    // is undefined in C++, so such values become a far off-screen position that still leaves room
    // for the pixel offsets added while drawing.
    const auto whole = [](double d) { return std::isfinite(d) && std::fabs(d) < 1e9 ? static_cast<int>(d) : -1000000000; };
    return QPoint(whole(sx), whole(sy));
}

void CHullShaperView::WorldAt(const QPoint& point, double& x, double& y) const
{
    x = m_app.viewPort.ScreenToWorldX(point.x(), point.y());
    y = m_app.viewPort.ScreenToWorldY(point.x(), point.y());
}

QString CHullShaperView::UnitsText() const
{
    return QStringLiteral("Units: ") + m_app.GetUnitName();
}

// Returns whether an object lies within the hit box of the point, and clears the hit fields when
// none does. With openEditor false the object found is recorded in them; with true its dialog
// opens instead and they stay as they were. The first match wins, in the order reference points,
// anchors, polyline vertices, so in the top view a vertex exactly under the GPS mark cannot be
// picked.
bool CHullShaperView::HitTest(const QPoint& point, bool openEditor)
{
    // The dragged object has to stay the hit one, even when the cursor passes over another.
    if (m_dragging)
        return false;
    int kind = HIT_NONE;
    CShapeVertex* vertex = nullptr;
    CAnchor* anchor = nullptr;
    if (m_app.currentView == VIEW_TOP) {
        for (const SReferencePoint& r : kReferencePoints) {
            CShapeVertex& p = m_app.*(r.point);
            if (InHitBox(point, ToScreen(p.x, p.y))) {
                kind = r.kind;
                vertex = &p;
                break;
            }
        }
        for (int i = 0; kind == HIT_NONE && i < m_app.anchors.GetCount(); ++i) {
            CAnchor* a = m_app.anchors.GetAt(i);
            if (InHitBox(point, ToScreen(a->attachmentX, a->attachmentY))) {
                kind = HIT_ANCHOR;
                anchor = a;
            }
        }
    }
    if (kind == HIT_NONE)
        if (CShapes* list = m_app.FindShapes(m_app.currentView))
            for (unsigned i = 0; kind == HIT_NONE && i < list->GetCount(); ++i) {
                CShape* s = list->GetAt(i);
                if (!s || s->GetType() != CShape::TypePolyline)
                    continue;
                for (unsigned k = 0; k < s->GetVertexCount(); ++k) {
                    CShapeVertex* v = s->GetVertex(k);
                    if (v && InHitBox(point, ToScreen(v->x, v->y))) {
                        kind = HIT_VERTEX;
                        vertex = v;
                        break;
                    }
                }
            }
    if (kind == HIT_NONE) {
        ClearHit();
        return false;
    }
    if (!openEditor) {
        m_hitKind = kind;
        m_hitVertex = vertex;
        m_hitAnchor = anchor;
        setCursor(Qt::PointingHandCursor);
        return true;
    }
    bool changed = false;
    // The reference point kinds are 12 to 15, above the anchor's 6 and the vertex's 7.
    if (kind >= HIT_GPS) {
        CDialogOffsets dialog(m_app, kind, this);
        changed = dialog.exec() == QDialog::Accepted;
    } else if (kind == HIT_ANCHOR) {
        // The dialog edits a vertex, so the anchor lends it a copy that is written back on
        // acceptance; cancelling leaves the anchor unchanged.
        CShapeVertex v(anchor->attachmentX, anchor->attachmentY, 0.0);
        CDialogVertex dialog(m_app, &v, this);
        if (dialog.exec() == QDialog::Accepted) {
            anchor->attachmentX = v.x;
            anchor->attachmentY = v.y;
            changed = true;
        }
    } else {
        CDialogVertex dialog(m_app, vertex, this);
        changed = dialog.exec() == QDialog::Accepted;
    }
    if (changed) {
        // Set before the notifications, because the main frame renews the title and its modified
        // mark while handling them.
        m_app.MarkModified();
        m_app.Notify(UM_DESIGN_REDRAW);
        m_app.Notify(UM_DESIGN_TREE);
    }
    return true;
}

void CHullShaperView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        OnRightButton(point);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_leftDown = true;
    setFocus();
    // An object under the cursor takes the click before drawing and the cursor mode do; the hit
    // recorded here is what the following moves drag.
    if (HitTest(point, false))
        return;
    if (m_drawing) {
        double x = 0.0, y = 0.0;
        // The new vertex goes to the band's end, the place the user sees; before the first move
        // there is no end and the click position serves. With snapping on, the second snap undoes
        // the loss from cutting the end to whole pixels.
        WorldAt(m_bandEnd.isNull() ? point : m_bandEnd, x, y);
        CHullShaperApp::SnapToGrid(x, y);
        m_drawn->AddPoint(x, y, 0.0);
        m_lastVertex = ToScreen(x, y);
        update();
        return;
    }
    switch (m_app.cursorMode) {
    case 1: m_app.viewPort.ZoomInAt(point.x(), point.y()); break;
    case 2: m_app.viewPort.ZoomOutAt(point.x(), point.y()); break;
    case 8: m_app.viewPort.CenterAtScreenPoint(point.x(), point.y()); break;
    default: return;
    }
    update();
}

void CHullShaperView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    double x = 0.0, y = 0.0;
    WorldAt(point, x, y);
    CHullShaperApp::SnapToGrid(x, y);
    // A sign and at least six characters, filled with zeros: 2.5 is shown as +02.50.
    m_cursorText = QString::asprintf("X: %+06.2lf Y: %+06.2lf", x, y);
    emit cursorTextChanged(m_cursorText);
    // Writes the snapped position straight into the design so that the picture follows; the
    // modified flag and the tree wait for the release.
    if ((event->buttons() & Qt::LeftButton) && (m_hitVertex || m_hitAnchor)) {
        m_dragging = true;
        if (m_hitAnchor) {
            m_hitAnchor->attachmentX = x;
            m_hitAnchor->attachmentY = y;
        } else {
            m_hitVertex->x = x;
            m_hitVertex->y = y;
        }
        update();
    }
    if (m_drawing) {
        m_bandEnd = ToScreen(x, y);
        update();
    } else if (!m_dragging) {
        m_bandEnd = QPoint();
    }
    // HitTest also returns false during a drag, so the second test keeps the hand cursor until the
    // release.
    if (!HitTest(point, false) && !m_dragging)
        setCursor(Qt::CrossCursor);
}

void CHullShaperView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_leftDown = false;
    if (m_dragging && (m_hitVertex || m_hitAnchor)) {
        double x = 0.0, y = 0.0;
        WorldAt(event->position().toPoint(), x, y);
        CHullShaperApp::SnapToGrid(x, y);
        if (m_hitAnchor) {
            m_hitAnchor->attachmentX = x;
            m_hitAnchor->attachmentY = y;
        } else {
            m_hitVertex->x = x;
            m_hitVertex->y = y;
        }
        // The position must be stored by now: the tree notification below leads to ForgetObjects,
        // which clears the hit pointers.
        m_dragging = false;
        m_app.MarkModified();
        m_app.Notify(UM_DESIGN_REDRAW);
        m_app.Notify(UM_DESIGN_TREE);
    }
    ClearHit();
}

void CHullShaperView::wheelEvent(QWheelEvent* event)
{
    // The band's ends are kept in screen pixels, so zooming would part them from the world
    // positions they stand for.
    if (m_drawing)
        return;
    const QPointF p = event->position();
    if (event->angleDelta().y() < 0)
        m_app.viewPort.ZoomOutAt(p.x(), p.y());
    else
        m_app.viewPort.ZoomInAt(p.x(), p.y());
    update();
}

QMenu* CHullShaperView::CreateContextMenu(const QPoint& point)
{
    // The hit decides which entries appear and stays in the hit fields for RemoveHitObject.
    const bool hit = HitTest(point, false);
    m_contextPoint = point;
    auto* menu = new QMenu(this);
    const auto add = [this, menu](const char* text, int id) {
        QAction* a = menu->addAction(QLatin1String(text));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add("Zoom &In", 32790);
    add("Zoom &Out", 32792);
    add("Ce&nter", 32793);
    menu->addSeparator();
    if (hit) {
        add("&Edit Vertex...", 32791);
        if (m_hitKind == HIT_VERTEX) {
            add("&Add Vertex...", 32789);
            add("&Remove Vertex...", 32798);
        } else if (m_hitKind == HIT_ANCHOR) {
            add("&Remove Anchor...", 32816);
        }
    } else {
        add("&Add Vertex...", 32789);
        add("&Add Anchor", 32815);
    }
    return menu;
}

void CHullShaperView::OnRightButton(const QPoint& point)
{
    CShapes* list = m_app.FindOrCreateShapes(m_app.currentView);
    if (m_drawing) {
        // The release hands the polyline over to the list. Without a list, as for view code 0, the
        // reset below frees it.
        if (list)
            list->Add(m_drawn.release());
        m_drawn.reset();
        // Cleared before the notifications, since the main frame reads IsDrawing while handling
        // them to uncheck the draw command.
        m_drawing = false;
        m_bandEnd = m_lastVertex = QPoint();
        m_app.MarkModified();
        m_app.Notify(UM_DESIGN_REDRAW);
        m_app.Notify(UM_DESIGN_TREE);
        return;
    }
    QMenu* menu = CreateContextMenu(point);
    // The popup call returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(mapToGlobal(point));
}

void CHullShaperView::OnCommand(int id)
{
    const QPoint p = m_contextPoint;
    switch (id) {
    case 32786: ShowAllShapes(); break;
    case 32788:
        if (!m_drawing) {
            m_drawn = std::make_unique<CShapePolyline>();
            m_drawing = true;
            m_bandEnd = m_lastVertex = QPoint();
        }
        break;
    case 32790: m_app.viewPort.ZoomInAt(p.x(), p.y()); update(); break;
    case 32792: m_app.viewPort.ZoomOutAt(p.x(), p.y()); update(); break;
    case 32793: m_app.viewPort.CenterAtScreenPoint(p.x(), p.y()); update(); break;
    case 32791: HitTest(p, true); update(); break;
    case 32789: AddVertexAt(p); break;
    case 32815: AddAnchorAt(p); break;
    case 32798:
    case 32816: RemoveHitObject(); break;
    default: break;
    }
}

// Adds to the first selected shape of the current view; without one, or when it is not a polyline,
// nothing happens.
void CHullShaperView::AddVertexAt(const QPoint& point)
{
    CShapes* list = m_app.FindShapes(m_app.currentView);
    CShape* marked = nullptr;
    for (unsigned i = 0; list && i < list->GetCount(); ++i)
        if (CShape* s = list->GetAt(i); s && s->IsSelected()) {
            marked = s;
            break;
        }
    if (!marked || marked->GetType() != CShape::TypePolyline)
        return;
    double x = 0.0, y = 0.0;
    WorldAt(point, x, y);
    CHullShaperApp::SnapToGrid(x, y);
    // Freed by the unique_ptr when the dialog is cancelled, passed to the polyline when it is
    // accepted.
    auto vertex = std::make_unique<CShapeVertex>(x, y, 0.0);
    CDialogVertex dialog(m_app, vertex.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    static_cast<CShapePolyline*>(marked)->AddVertex(vertex.release());
    m_app.MarkModified();
    m_app.Notify(UM_DESIGN_REDRAW);
    m_app.Notify(UM_DESIGN_TREE);
}

void CHullShaperView::AddAnchorAt(const QPoint& point)
{
    double x = 0.0, y = 0.0;
    WorldAt(point, x, y);
    CHullShaperApp::SnapToGrid(x, y);
    CAnchor* anchor = m_app.anchors.CreateAnchor();
    anchor->attachmentX = x;
    anchor->attachmentY = y;
    m_app.MarkModified();
    m_app.Notify(UM_DESIGN_REDRAW);
    m_app.Notify(UM_DESIGN_TREE);
}

void CHullShaperView::RemoveHitObject()
{
    if (m_hitKind == HIT_VERTEX && m_hitVertex) {
        CShapes* list = m_app.FindShapes(m_app.currentView);
        for (unsigned i = 0; list && i < list->GetCount(); ++i) {
            CShape* s = list->GetAt(i);
            if (!s)
                continue;
            // The hit holds the vertex but not its shape, so the owner is found by comparing
            // addresses; another vertex at the same position is not mistaken for it.
            std::vector<CShapeVertex*> vertices;
            s->CollectVertices(vertices);
            if (std::find(vertices.begin(), vertices.end(), m_hitVertex) != vertices.end()) {
                s->RemoveVertex(m_hitVertex);
                break;
            }
        }
    } else if (m_hitKind == HIT_ANCHOR && m_hitAnchor) {
        // Deleted only after Remove reports success, so that the collection does not keep a
        // pointer to a freed anchor.
        if (m_app.anchors.Remove(m_hitAnchor))
            delete m_hitAnchor;
    } else {
        return;
    }
    ClearHit();
    m_app.MarkModified();
    m_app.Notify(UM_DESIGN_REDRAW);
    m_app.Notify(UM_DESIGN_TREE);
}

void CHullShaperView::ShowAllShapes()
{
    CShapes* list = m_app.FindOrCreateShapes(m_app.currentView);
    if (!list || list->GetCount() == 0)
        return;
    // Starts inside out, so a box that no vertex has widened is recognised by its minimum above
    // its maximum.
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (CShape* s = list->GetAt(i))
            s->GetBounds(minX, minY, maxX, maxY);
    // Shapes without a single vertex give no extent: the view stays as it is.
    if (!(minX <= maxX && minY <= maxY))
        return;
    // The shapes with a sixth of their size around them, whole in both directions: the screen's
    // shape decides whether the width or the height fills the view.
    const double w = maxX - minX, h = maxY - minY;
    // For x from 0 to 12 the margin is 2, which gives -2 to 14.
    const double x0 = minX - w / 6.0, y0 = minY - h / 6.0, x1 = maxX + w / 6.0, y1 = maxY + h / 6.0;
    m_app.viewPort.SetExtent(x0, y0, x1, y1);
    m_app.viewPort.ZoomToExtent(x0, y0, x1, y1);
    update();
}

void CHullShaperView::resizeEvent(QResizeEvent*)
{
    m_canvas.Resize(width(), height());
    // The new screen size has to be set before the aspect ratio is fitted to it.
    m_app.viewPort.SetScreenSize(width(), height());
    m_app.viewPort.FitAspectRatio();
    update();
}

void CHullShaperView::paintEvent(QPaintEvent*)
{
    Paint();
    // The rubber band of the polyline being drawn goes over the picture.
    if (m_drawing && !m_bandEnd.isNull() && !m_lastVertex.isNull()) {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1.0, Qt::DashLine));
        painter.drawLine(m_lastVertex, m_bandEnd);
    }
}

void CHullShaperView::Paint()
{
    if (!m_canvas.IsBound())
        return;
    CViewPort& view = m_app.viewPort;
    view.SetCanvas(&m_canvas);
    m_canvas.BeginDraw();
    m_canvas.ClearRgb(Rgb(255, 255, 224));
    if (CShapes* list = m_app.FindShapes(m_app.currentView))
        list->Draw(&view, false);
    if (m_drawn)
        m_drawn->Draw(&view);

    GridSettings grid;
    // Read from the settings at each paint, so a changed grid needs no more than a redraw.
    CHullShaperApp::GetGridSettings(grid);
    if (grid.show) {
        auto grey = m_canvas.CreateBrushRgb(Rgb(128, 128, 128));
        const QPoint o = ToScreen(0.0, 0.0);
        m_canvas.DrawLine(grey.get(), o.x() - 10, o.y(), o.x() + 10, o.y(), 1.0f);
        m_canvas.DrawLine(grey.get(), o.x(), o.y() - 10, o.x(), o.y() + 10, 1.0f);
        const double sx = grid.spacingShowX, sy = grid.spacingShowY;
        // Limits the number of marks: with a spacing of 2.5 they are left out once the view is
        // wider or higher than 100 units. A spacing of 0 would keep the loops from ending.
        if (sx > 0.0 && sy > 0.0 && view.GetWorldWidth() / sx <= 40.0 && view.GetWorldHeight() / sy <= 40.0) {
            // Begins at the multiple at or below the edge: from -3.1 with 2.5 that is floor(-1.24)
            // * 2.5 = -5. The small surplus admits the last column despite the rounding of
            // repeated additions.
            for (double gx = std::floor(view.GetMinX() / sx) * sx; gx <= std::ceil(view.GetMaxX() / sx) * sx + sx * 1e-9; gx += sx)
                for (double gy = std::floor(view.GetMinY() / sy) * sy; gy <= std::ceil(view.GetMaxY() / sy) * sy + sy * 1e-9;
                     gy += sy) {
                    const QPoint p = ToScreen(gx, gy);
                    m_canvas.DrawRectangle(grey.get(), p.x() - 1, p.y() - 1, p.x() + 1, p.y() + 1, 1.0f);
                }
        }
    }

    // The same condition as in HitTest, so what is not drawn in the other views cannot be hit
    // there either.
    if (m_app.currentView == VIEW_TOP) {
        auto format = m_canvas.CreateTextFormat(QStringLiteral("Arial"), 14.0f);
        if (format) {
            format->SetTextAlignment(CTextFormat::AlignCenter);
            format->SetParagraphAlignment(CTextFormat::ParagraphCenter);
            format->wordWrap = false;
        }
        for (const SReferencePoint& r : kReferencePoints) {
            const CShapeVertex& v = m_app.*(r.point);
            const QPoint p = ToScreen(v.x, v.y);
            auto brush = m_canvas.CreateBrushRgb(r.color);
            m_canvas.DrawEllipse(brush.get(), p.x(), p.y(), 15.0f, 15.0f, 2.0f);
            m_canvas.DrawLine(brush.get(), p.x() - 15, p.y() - 15, p.x() + 15, p.y() + 15, 2.0f);
            m_canvas.DrawLine(brush.get(), p.x() - 15, p.y() + 15, p.x() + 15, p.y() - 15, 2.0f);
            m_canvas.DrawText(brush.get(), p.x() - 50, p.y() - 40, p.x() + 50, p.y() - 10, format.get(), QLatin1String(r.label));
        }
        auto anchorBrush = m_canvas.CreateBrushRgb(Rgb(128, 0, 128));
        auto small = m_canvas.CreateTextFormat(QStringLiteral("Arial"), 11.0f);
        for (int i = 0; i < m_app.anchors.GetCount(); ++i) {
            const CAnchor* a = m_app.anchors.GetAt(i);
            const QPoint p = ToScreen(a->attachmentX, a->attachmentY);
            m_canvas.FillEllipse(anchorBrush.get(), p.x(), p.y(), 5.0f, 5.0f);
            m_canvas.DrawTextAt(anchorBrush.get(), p.x() + 7, p.y() - 7, small.get(), QStringLiteral("#%1").arg(a->id));
        }
    }
    m_canvas.EndDraw();
}
