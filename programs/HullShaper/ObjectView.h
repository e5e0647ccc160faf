#pragma once
// The "Object View" pane: the whole design as a tree (views, their polylines and vertices, the
// anchors), with a context menu of edits, and a click on a polyline that marks it current.
//
// Items refer to their objects by position (view code, polyline and vertex index, anchor id),
// looked up in the design when used: an item never outlives its object as a stale pointer.
#include <QDockWidget>
#include <QTreeWidget>

#include <cstdint>

class CHullShaperApp;
class CShape;
class CShapeVertex;
struct CAnchor;
class QMenu;

class CViewTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
};

class CObjectView : public QDockWidget {
    Q_OBJECT
public:
    enum ItemKind { ITEM_ROOT = 1, ITEM_VIEW, ITEM_POLYLINE, ITEM_VERTEX, ITEM_ANCHORS, ITEM_ANCHOR };

    explicit CObjectView(CHullShaperApp& app, QWidget* parent = nullptr);

    void FillTree();
    CViewTree* Tree() const { return m_tree; }
    // The menu for the item (selected first); null when there is none. The caller owns it.
    QMenu* CreateContextMenu(QTreeWidgetItem* item);
    // Commands on the selected item: 32789, 32791, 32794 to 32798, 32815 to 32817.
    void OnCommand(int id);
    // A click on the item (the polyline marking).
    void OnClick(QTreeWidgetItem* item);

private:
    CShape* PolylineOf(QTreeWidgetItem* item) const;
    CShapeVertex* VertexOf(QTreeWidgetItem* item) const;
    CAnchor* AnchorOf(QTreeWidgetItem* item) const;
    void Changed(bool tree);

    CHullShaperApp& m_app;
    CViewTree* m_tree;
    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_anchors = nullptr;
    int32_t m_lastView = 0;   // view code of the view item clicked last
};
