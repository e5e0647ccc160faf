#pragma once
// The "Project Explorer" pane: the open project as a tree with check boxes (one root, ten groups
// in a fixed order, one leaf per object), its tool bar (comments in the labels, font size), its
// keys and context menus, and the commands those menus carry. The pane owns no project data:
// every leaf points at an object of the application's lists, and the tree is rebuilt from those
// lists after every change.
#include <QIcon>
#include <QImage>
#include <QWidget>
#include <array>
#include <vector>

class CSurveyApp;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class CViewProject : public QWidget {
public:
    // The groups under the root, in their order.
    enum Group { kMaps, kMatrices, kRawData, kSoundings, kSideScan, kWaypoints, kComments, kBoundaries, kSections, kRoutes,
                 kGroupCount };
    // The explorer's own images, counted from the first image after the map symbols.
    enum Image { kFolder = 0, kRoute = 2, kTrack = 3, kMap = 4, kComment = 5, kGrid = 6, kBoundary = 7, kSection = 8,
                 kRouteActive = 11, kTrackActive = 12, kBoundaryActive = 16, kSectionActive = 17, kMapFailed = 22,
                 kGridFailed = 24, kStripSize = 35 };

    explicit CViewProject(CSurveyApp* app, QWidget* parent = nullptr);
    ~CViewProject() override;

    // Rebuilds the whole tree from the lists, keeping which nodes are expanded.
    void FillTree();
    // Asks the map view to redraw the whole map.
    void RedrawMap();

    // Runs one of the pane's commands (or the application's) on the selected node. words: what
    // the user chose (the menu item's text); empty takes the text the node's menu gives the id.
    void OnCommand(int id);
    void OnCommand(int id, const QString& words);
    // The text of the command in the node's context menu, without accelerator and ellipsis.
    QString CommandWords(QTreeWidgetItem* node, int id);
    // The context menu of a node (object menu for a leaf, group menu for the root and the
    // groups); null when the node gets none. The caller owns it.
    QMenu* CreateContextMenu(QTreeWidgetItem* node);

    QTreeWidget* Tree() const { return m_tree; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QTreeWidgetItem* Root() const { return m_root; }
    QTreeWidgetItem* GroupNode(int group) const { return m_groups[static_cast<size_t>(group)]; }
    // The group a node lies in (itself for a group); -1 for the root and for no node.
    int GroupOf(const QTreeWidgetItem* node) const;
    // The strip image of a node (-1 for a waypoint, which shows its own symbol).
    static int ImageOf(const QTreeWidgetItem* node);
    // The explorer's image strip (35 pictures of 16 x 16).
    static const std::vector<QImage>& Strip();
    // Point size of the tree's font.
    double FontPointSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Commands;
    friend struct Commands;

    void CreateToolBar();
    void ApplyFont();
    QTreeWidgetItem* AddGroup(int group, const char* text);
    QTreeWidgetItem* AddLeaf(int group, const QString& text, int image, void* object, int layerIndex, bool checked);
    void OnItemChanged(QTreeWidgetItem* item);
    void OnContextMenu(const QPoint& position);
    void ToggleComments();
    void ChangeFontSize(int delta);
    void UpdateToolBar();

    CSurveyApp* m_app;
    QTreeWidget* m_tree = nullptr;
    QToolBar* m_toolBar = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    std::array<QTreeWidgetItem*, kGroupCount> m_groups{};
    // Root and groups: expanded (all at construction).
    std::array<bool, kGroupCount + 1> m_expanded;
    std::vector<QIcon> m_symbolIcons;
    bool m_filling = false;
};
