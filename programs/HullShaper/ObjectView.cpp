/*
 * Shows the design as a tree and turns clicks and menu choices on it into edits of the design.
 * FillTree builds the items and stores in each one a kind and the keys of its object, not a
 * pointer to it. A command reads the tree's current item, finds the object again through those
 * keys, changes it and ends in Changed, which reports the edit to the application.
 * CreateContextMenu makes its item current first, because OnCommand takes no item of its own. A
 * rebuild deletes all items, so item pointers must not be kept across one.
 */
#include "HullShaper/ObjectView.h"

#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <cfloat>

#include "HullShaper/DialogVertex.h"
#include "HullShaper/HullShaperApp.h"
#include "canvas/Shape.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"

namespace {

// Data slots in column 0 of an item. RoleView, RolePolyline and RoleVertex together locate a
// vertex, while anchors need only RoleAnchor. They start at Qt::UserRole so that they stay clear
// of the roles Qt uses itself.
enum Role { RoleKind = Qt::UserRole, RoleView, RolePolyline, RoleVertex, RoleAnchor };

struct SViewName {
    int32_t code;
    const char* name;
};
// The table fixes the order of the view branches, and its codes are the keys later passed to
// FindShapes.
const SViewName kTreeViews[6] = {{VIEW_TOP, "TOP"},   {VIEW_BOTTOM, "BOTTOM"}, {VIEW_RIGHT, "RIGHT"},
                                 {VIEW_LEFT, "LEFT"}, {VIEW_FRONT, "FRONT"},   {VIEW_REAR, "REAR"}};

int Kind(const QTreeWidgetItem* item)
{
    // A null item gives 0, which matches no ItemKind because that enum starts at 1, so callers can
    // test the kind without a null check.
    return item ? item->data(0, RoleKind).toInt() : 0;
}

QTreeWidgetItem* NewItem(QTreeWidgetItem* parent, const QString& text, int kind)
{
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setData(0, RoleKind, kind);
    return item;
}

} // namespace

CObjectView::CObjectView(CHullShaperApp& app, QWidget* parent) : QDockWidget(QStringLiteral("Object View"), parent), m_app(app)
{
    setObjectName(QStringLiteral("102"));
    m_tree = new CViewTree(this);
    m_tree->setObjectName(QStringLiteral("2"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    setWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnClick(item); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = m_tree->itemAt(pos);
        if (!item)
            return;
        // popup returns at once, so the menu cannot be deleted here. It frees itself on closing,
        // otherwise each right click would leave one more child on the pane.
        QMenu* menu = CreateContextMenu(item);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_tree->viewport()->mapToGlobal(pos));
    });
    // The tree widget must exist by now, and the application's shapes and anchors must already be
    // readable.
    FillTree();
}

void CObjectView::FillTree()
{
    // This deletes every item, including those m_root and m_anchors point to; both are set anew
    // below.
    m_tree->clear();
    m_root = new QTreeWidgetItem(m_tree, {QStringLiteral("Vessel Design")});
    m_root->setData(0, RoleKind, ITEM_ROOT);
    for (const SViewName& v : kTreeViews) {
        QTreeWidgetItem* viewItem = NewItem(m_root, QLatin1String(v.name), ITEM_VIEW);
        viewItem->setData(0, RoleView, v.code);
        // May be null for a view without a shape list; the loop condition then skips it and the
        // view item stays, with no children.
        CShapes* list = m_app.FindShapes(v.code);
        for (unsigned i = 0; list && i < list->GetCount(); ++i) {
            CShape* s = list->GetAt(i);
            if (!s)
                break;
            if (s->GetType() != CShape::TypePolyline)
                continue;
            QTreeWidgetItem* line = NewItem(viewItem, QStringLiteral("Polyline"), ITEM_POLYLINE);
            line->setData(0, RoleView, v.code);
            // The index counts all shapes in the list, not only polylines. With another shape at 0
            // and polylines at 1 and 2, the items store 1 and 2, which is what GetAt expects in
            // PolylineOf.
            line->setData(0, RolePolyline, i);
            if (s->IsSelected())
                line->setIcon(0, style()->standardIcon(QStyle::SP_ArrowRight));
            for (unsigned k = 0; k < s->GetVertexCount(); ++k) {
                const CShapeVertex* p = s->GetVertex(k);
                // The text is for display only and rounded to three decimals: 1.5, -2, 0 reads
                // "+1.500,-2.000,+0.000". Edits reach the vertex through its index.
                QTreeWidgetItem* vertex =
                    NewItem(line, QString::asprintf("%+.3lf,%+.3lf,%+.3lf", p->x, p->y, p->z), ITEM_VERTEX);
                vertex->setData(0, RoleView, v.code);
                vertex->setData(0, RolePolyline, i);
                vertex->setData(0, RoleVertex, k);
            }
        }
    }
    m_root->setExpanded(true);
    m_anchors = new QTreeWidgetItem(m_tree, {QStringLiteral("Anchors")});
    m_anchors->setData(0, RoleKind, ITEM_ANCHORS);
    for (int i = 0; i < m_app.anchors.GetCount(); ++i) {
        const CAnchor* a = m_app.anchors.GetAt(i);
        QTreeWidgetItem* item = NewItem(m_anchors, QString::asprintf("Anchor #%u", static_cast<unsigned>(a->id)), ITEM_ANCHOR);
        item->setData(0, RoleAnchor, static_cast<unsigned>(a->id));
        if (a->state)
            item->setIcon(0, style()->standardIcon(QStyle::SP_ArrowRight));
    }
    m_anchors->setExpanded(true);
}

CShape* CObjectView::PolylineOf(QTreeWidgetItem* item) const
{
    const int kind = Kind(item);
    // Vertex items carry the keys of their polyline too, so they are accepted here and yield the
    // line that holds them. Commands meant for the polyline alone check the kind as well.
    if (kind != ITEM_POLYLINE && kind != ITEM_VERTEX)
        return nullptr;
    CShapes* list = m_app.FindShapes(item->data(0, RoleView).toInt());
    CShape* s = list ? list->GetAt(item->data(0, RolePolyline).toUInt()) : nullptr;
    // The type is tested again since the list may have changed after the tree was filled. It also
    // makes the cast to CShapePolyline in OnCommand valid.
    return s && s->GetType() == CShape::TypePolyline ? s : nullptr;
}

CShapeVertex* CObjectView::VertexOf(QTreeWidgetItem* item) const
{
    if (Kind(item) != ITEM_VERTEX)
        return nullptr;
    CShape* s = PolylineOf(item);
    return s ? s->GetVertex(item->data(0, RoleVertex).toUInt()) : nullptr;
}

CAnchor* CObjectView::AnchorOf(QTreeWidgetItem* item) const
{
    if (Kind(item) != ITEM_ANCHOR)
        return nullptr;
    // Anchors are found by id rather than by position, so removing one does not shift the others'
    // keys. An id no longer in the list gives null.
    const uint32_t id = item->data(0, RoleAnchor).toUInt();
    for (int i = 0; i < m_app.anchors.GetCount(); ++i)
        if (m_app.anchors.GetAt(i)->id == id)
            return m_app.anchors.GetAt(i);
    return nullptr;
}

QMenu* CObjectView::CreateContextMenu(QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    m_tree->setCurrentItem(item);
    auto* menu = new QMenu(this);
    const auto add = [this, menu](const char* text, int id) {
        QAction* a = menu->addAction(QLatin1String(text));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    switch (Kind(item)) {
    case ITEM_VIEW:
        add("&Add Polyline...", 32796);
        add("&Remove All Polylines...", 32795);
        break;
    case ITEM_ANCHORS: add("&Add Anchor...", 32815); break;
    case ITEM_POLYLINE:
        add("&Add Point...", 32789);
        add("&Remove Polyline...", 32794);
        add("&Zoom Polyline...", 32797);
        break;
    case ITEM_ANCHOR:
        add("&Remove Anchor...", 32816);
        add("&Modify Anchor...", 32817);
        break;
    default:
        add("&Edit Point...", 32791);
        add("&Remove Point...", 32798);
        break;
    }
    return menu;
}

// Callers do this last, after their final use of the item, since a tree rebuild deletes it. Pass
// true when the labels or the structure of the tree change.
void CObjectView::Changed(bool tree)
{
    m_app.MarkModified();
    m_app.Notify(UM_DESIGN_REDRAW);
    if (tree)
        m_app.Notify(UM_DESIGN_TREE);
}

void CObjectView::OnCommand(int id)
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    switch (id) {
    case 32796:
        if (CShapes* list = m_app.FindOrCreateShapes(m_app.currentView)) {
            list->Add(new CShapePolyline);
            Changed(true);
        }
        break;
    case 32795:
        if (QMessageBox::question(this, QStringLiteral("HullShaper"), QStringLiteral("Are you sure you want to delete all shapes ?"),
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            if (CShapes* list = m_app.FindOrCreateShapes(m_app.currentView))
                list->RemoveAll();
            Changed(true);
        }
        break;
    case 32815:
        m_app.anchors.CreateAnchor();
        Changed(true);
        break;
    case 32789: {
        auto* line = static_cast<CShapePolyline*>(PolylineOf(item));
        if (!line || Kind(item) != ITEM_POLYLINE)
            return;
        // The new point stays owned here while the dialog is open, so cancelling frees it. Only
        // acceptance releases it to the polyline.
        auto vertex = std::make_unique<CShapeVertex>(0.0, 0.0, 0.0);
        CDialogVertex dialog(m_app, vertex.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        line->AddVertex(vertex.release());
        Changed(true);
        break;
    }
    case 32794: {
        CShape* line = Kind(item) == ITEM_POLYLINE ? PolylineOf(item) : nullptr;
        if (!line)
            return;
        if (QMessageBox::question(this, QStringLiteral("HullShaper"),
                                  QStringLiteral("Are you sure you want to delete the selected shape ?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // The polyline is taken from the list of its own view, whichever view is current.
        if (CShapes* list = m_app.FindShapes(item->data(0, RoleView).toInt()); list && list->Detach(line))
            delete line;
        Changed(true);
        break;
    }
    case 32797: {
        CShape* line = Kind(item) == ITEM_POLYLINE ? PolylineOf(item) : nullptr;
        if (!line)
            return;
        // The bounds start inverted, so that any real coordinate replaces them. If they are still
        // inverted after GetBounds, the test below ends the command.
        double minX = 1e10, minY = 1e10, maxX = -1e10, maxY = -1e10;
        line->GetBounds(minX, minY, maxX, maxY);
        // A polyline without vertices has no extent to show.
        if (!(minX <= maxX && minY <= maxY))
            return;
        CViewPort& view = m_app.viewPort;
        view.ZoomToExtent(minX, minY, maxX, maxY);
        // Each pass adds a sixth of the current size on every side, making it 4/3 as large. If the
        // viewport keeps the extents as given, a width of 90 becomes 120, then 160, leaving a
        // margin around the polyline.
        for (int pass = 0; pass < 2; ++pass) {
            const double w = view.GetMaxX() - view.GetMinX(), h = view.GetMaxY() - view.GetMinY();
            view.SetExtent(view.GetMinX() - w / 6.0, view.GetMinY() - h / 6.0, view.GetMaxX() + w / 6.0, view.GetMaxY() + h / 6.0);
        }
        m_app.Notify(UM_DESIGN_REDRAW);
        break;
    }
    case 32791: {
        CShapeVertex* v = VertexOf(item);
        if (!v)
            return;
        CDialogVertex dialog(m_app, v, this);
        if (dialog.exec() == QDialog::Accepted)
            Changed(true);
        break;
    }
    case 32798: {
        CShapeVertex* v = VertexOf(item);
        CShape* line = PolylineOf(item);
        if (!v || !line)
            return;
        if (QMessageBox::question(this, QStringLiteral("HullShaper"),
                                  QStringLiteral("Are you sure you want to delete the selected point from the polyline ?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        line->RemoveVertex(v);
        Changed(true);
        break;
    }
    case 32816: {
        CAnchor* a = AnchorOf(item);
        // The anchor is deleted only once the list has given it up; if Remove fails, nothing is
        // freed or reported.
        if (a && m_app.anchors.Remove(a)) {
            delete a;
            Changed(true);
        }
        break;
    }
    case 32817: {
        CAnchor* a = AnchorOf(item);
        if (!a)
            return;
        // A temporary vertex lets the point dialog edit the attachment. The anchor takes x and y
        // only on acceptance, and z is dropped.
        CShapeVertex v(a->attachmentX, a->attachmentY, 0.0);
        CDialogVertex dialog(m_app, &v, this);
        if (dialog.exec() == QDialog::Accepted) {
            a->attachmentX = v.x;
            a->attachmentY = v.y;
            Changed(true);
        }
        break;
    }
    default: break;
    }
}

void CObjectView::OnClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (Kind(item) == ITEM_VIEW)
        m_lastView = item->data(0, RoleView).toInt();
    if (Kind(item) != ITEM_POLYLINE)
        return;
    CShape* clicked = PolylineOf(item);
    CShapes* list = m_app.FindOrCreateShapes(m_app.currentView);
    for (unsigned i = 0; list && i < list->GetCount(); ++i)
        if (CShape* s = list->GetAt(i))
            s->SetSelected(s == clicked && !s->IsSelected());
    // The icons of the polylines under the item's view show the mark.
    QTreeWidgetItem* viewItem = item->parent();
    // Icons are updated in place instead of refilling the tree, which would delete the item being
    // handled. Marking also does not count as a modification, so only a redraw is sent.
    for (int i = 0; viewItem && i < viewItem->childCount(); ++i) {
        QTreeWidgetItem* child = viewItem->child(i);
        CShape* s = PolylineOf(child);
        child->setIcon(0, s && s->IsSelected() ? style()->standardIcon(QStyle::SP_ArrowRight) : QIcon());
    }
    m_app.Notify(UM_DESIGN_REDRAW);
}
