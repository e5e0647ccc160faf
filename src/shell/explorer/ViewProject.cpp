/*
 * Shows the open project as a two-level tree, groups below one root and the project's objects
 * below the groups, where check boxes switch visibility on the map. FillTree rebuilds the whole
 * tree from the collections and the global settings, and stores in the nodes what later handlers
 * need: an object pointer or a layer index, and a picture number. OnItemChanged goes the other
 * way, writing a changed check box into the collection or object, marking the project modified and
 * asking for a map redraw. The m_filling flag separates the two directions, because Qt reports
 * check states set by code just like those set by the user. Keys, Ctrl+wheel, double clicks and
 * tool bar buttons all end in OnCommand with a command id. Font size and comment display live in
 * the global settings, so changing them means saving and filling again.
 */
#include "shell/explorer/ViewProject.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/MapLayerList.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Symbols.h"
#include "project/Waypoints.h"
#include "shell/mainframe/CommandIds.h"
#include "shell/mainframe/ProjectLists.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// Data kept in column 0 of a node: the address of its project object (0 for layers), its index in
// the layer list (-1 for anything else) and its picture number in the strip.
constexpr int kObjectRole = Qt::UserRole;
constexpr int kLayerRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

// Sizes are in tenths of a point, so the limits 60 and 200 mean 6 pt and 20 pt. Clamping on
// reading as well as on changing keeps an out-of-range stored setting from reaching the font.
int ClampSize(int size)
{
    return std::clamp(size, 60, 200);
}

// One picture of the strip: a base drawing and, for the active and failed variants, a green tick
// or a red cross in the lower right corner.
QImage DrawStripImage(int index)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // An active or failed index is split into the plain drawing and an overlay, so each pair
    // shares one base picture: kMapFailed becomes kMap with overlay 2. Other indexes are drawn as
    // they are, and one without a drawing below stays fully transparent.
    int base = index;
    int overlay = 0; // 1 tick, 2 cross
    switch (index) {
    case CViewProject::kRouteActive: base = CViewProject::kRoute; overlay = 1; break;
    case CViewProject::kTrackActive: base = CViewProject::kTrack; overlay = 1; break;
    case CViewProject::kBoundaryActive: base = CViewProject::kBoundary; overlay = 1; break;
    case CViewProject::kSectionActive: base = CViewProject::kSection; overlay = 1; break;
    case CViewProject::kMapFailed: base = CViewProject::kMap; overlay = 2; break;
    case CViewProject::kGridFailed: base = CViewProject::kGrid; overlay = 2; break;
    default: break;
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor dark(40, 40, 40);
    switch (base) {
    case CViewProject::kFolder: {
        QPainterPath path;
        path.moveTo(1, 4);
        path.lineTo(6, 4);
        path.lineTo(7, 5.5);
        path.lineTo(15, 5.5);
        path.lineTo(15, 14);
        path.lineTo(1, 14);
        path.closeSubpath();
        p.setPen(QPen(QColor(160, 120, 20), 1));
        p.setBrush(QColor(250, 210, 90));
        p.drawPath(path);
        break;
    }
    case CViewProject::kRoute: { // helm wheel
        p.setPen(QPen(QColor(120, 70, 20), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 5, 5);
        // Eight spokes 45 degrees apart run from radius 2 to radius 7. The rim has radius 5, so
        // the last 2 pixels stick out as handles.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(8 + 2 * std::cos(a), 8 + 2 * std::sin(a)), QPointF(8 + 7 * std::cos(a), 8 + 7 * std::sin(a)));
        }
        p.setBrush(QColor(120, 70, 20));
        p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
        break;
    }
    case CViewProject::kTrack: { // track line
        p.setPen(QPen(QColor(0, 90, 200), 1.5));
        const QPointF points[] = {{1, 13}, {5, 9}, {8, 11}, {11, 5}, {15, 3}};
        p.drawPolyline(points, 5);
        p.setBrush(QColor(0, 90, 200));
        for (const QPointF& pt : points)
            p.drawEllipse(pt, 1, 1);
        break;
    }
    case CViewProject::kMap: {
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(200, 230, 200));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(QPen(QColor(0, 110, 200), 1.2));
        p.drawLine(QPointF(2, 10), QPointF(7, 6));
        p.drawLine(QPointF(7, 6), QPointF(14, 8));
        break;
    }
    case CViewProject::kComment: { // speech bubbles
        p.setPen(QPen(dark, 1));
        p.setBrush(QColor(255, 255, 210));
        p.drawRoundedRect(QRectF(1.5, 1.5, 10, 7), 2, 2);
        p.setBrush(QColor(210, 235, 255));
        p.drawRoundedRect(QRectF(5.5, 7.5, 9, 6), 2, 2);
        break;
    }
    case CViewProject::kGrid: {
        p.setPen(QPen(QColor(60, 60, 160), 1));
        p.setBrush(QColor(220, 220, 250));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        // Steps of 3.25 give lines at 4.75, 8 and 11.25. The next value is exactly 14.5, the
        // frame's far edge, and ends the loop, leaving a grid of 4 by 4 cells.
        for (double v = 1.5 + 13.0 / 4; v < 14.5; v += 13.0 / 4) {
            p.drawLine(QPointF(v, 1.5), QPointF(v, 14.5));
            p.drawLine(QPointF(1.5, v), QPointF(14.5, v));
        }
        break;
    }
    case CViewProject::kBoundary: { // dashed frame
        QPen pen(QColor(180, 0, 180), 1.5);
        // Qt measures dashes in pen widths: with a 1.5 pen this is 3 pixels of line and 2.25 of
        // gap.
        pen.setDashPattern({2, 1.5});
        p.setPen(pen);
        p.drawRect(QRectF(2, 2, 12, 12));
        break;
    }
    case CViewProject::kSection: { // straight line
        p.setPen(QPen(QColor(200, 60, 0), 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
        break;
    }
    default:
        break;
    }
    // Drawn last so that the mark lies on top of the base picture.
    if (overlay == 1) {
        p.setPen(QPen(QColor(0, 160, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.5, 11.5), QPointF(10.5, 14));
        p.drawLine(QPointF(10.5, 14), QPointF(15, 8.5));
    } else if (overlay == 2) {
        p.setPen(QPen(QColor(220, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
        p.drawLine(QPointF(15, 9), QPointF(9, 15));
    }
    return image;
}

QString WithComment(const QString& label, const QString& comment, bool show)
{
    return show && !comment.isEmpty() ? label + QStringLiteral(" (%1)").arg(comment) : label;
}

} // namespace

// The pictures are drawn once, on the first call, and shared by all later ones. A picture's
// position is its enum value, which is why callers index the result directly with kFolder, kMap
// and so on.
const std::vector<QImage>& CViewProject::Strip()
{
    static const std::vector<QImage> strip = []() {
        std::vector<QImage> images;
        for (int i = 0; i < kStripSize; ++i)
            images.push_back(DrawStripImage(i));
        return images;
    }();
    return strip;
}

// Builds the widgets and the symbol icons before the first FillTree, which uses all of them.
// Expansion flags start as true so that a new tree opens with its groups expanded.
CViewProject::CViewProject(CSurveyApp* app, QWidget* parent) : QWidget(parent), m_app(app)
{
    m_expanded.fill(true);
    setObjectName(QStringLiteral("CViewProject"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(1);
    CreateToolBar();
    layout->addWidget(m_toolBar);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("2"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setItemsExpandable(true);
    // A double click is taken by the zoom command below, so it must not also fold the node.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDragEnabled(false);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setFrameShape(QFrame::NoFrame);
    // Both objects are watched because Qt delivers key presses to the tree but mouse wheel and
    // mouse context menu events to its viewport.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    layout->addWidget(m_tree);

    // The map symbols come first; the strip follows them.
    CSymbolSet symbols;
    symbols.AddBuiltInSymbols();
    std::vector<QImage> images;
    symbols.CopyImageList(images);
    // Order matters: a waypoint's symbol number is used in FillTree as the index into
    // m_symbolIcons, so no image may be skipped or moved here.
    for (const QImage& image : images)
        m_symbolIcons.emplace_back(QPixmap::fromImage(image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
    // OnCommand receives just an id, so the clicked node is made the current item before the
    // command is issued.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (m_app && m_app->IsProjectOpen()) {
            m_tree->setCurrentItem(item);
            OnCommand(ID_EXPLORER_ZOOM);
        }
    });
    FillTree();
}

CViewProject::~CViewProject() = default;

// Creates the buttons, each tied to a command id. The id is also stored as the action's data, by
// which UpdateToolBar finds the comments button again.
void CViewProject::CreateToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("935"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    auto add = [this](int id, const char* prompt, QStyle::StandardPixmap icon) {
        // "tip\nshort\rlabel": the tip and the label under the button.
        const QStringList parts = QString::fromLatin1(prompt).split(QLatin1Char('\n'));
        // "Toggle comments\nToggle\rComments" gives the tip "Toggle comments" and the label
        // "Toggle Comments". value() yields an empty string where a part is absent, so a prompt
        // without a line break is accepted.
        auto* action = new QAction(style()->standardIcon(icon), parts.value(1).replace(QLatin1Char('\r'), QLatin1Char(' ')), this);
        action->setToolTip(parts.value(0));
        action->setObjectName(QString::number(id));
        action->setData(id);
        // Uses triggered, not toggled: Qt does not emit it for setChecked, so UpdateToolBar can
        // set the button without running the command and flipping the setting back.
        connect(action, &QAction::triggered, this, [this, id]() { OnCommand(id); });
        m_toolBar->addAction(action);
        return action;
    };
    add(ID_EXPLORER_TOGGLE_COMMENTS, "Toggle comments\nToggle\rComments", QStyle::SP_FileDialogDetailedView)
        ->setCheckable(true);
    m_toolBar->addSeparator();
    add(ID_EXPLORER_FONT_SMALLER, "Decrease font size\nDecrease", QStyle::SP_ArrowDown);
    add(ID_EXPLORER_FONT_LARGER, "Increase font size\nIncrease", QStyle::SP_ArrowUp);
}

// Reports the size really in use on the tree, in points, after the clamping done by ApplyFont.
double CViewProject::FontPointSize() const
{
    return m_tree->font().pointSizeF();
}

// Takes the size from the global settings, so a stored 95 becomes 9.5 pt. Needs m_app and its
// config; FillTree checks both before calling.
void CViewProject::ApplyFont()
{
    CGlobalSettings globals;
    m_app->config->GetGlobals(globals);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSizeF(ClampSize(globals.projectViewSize) / 10.0);
    m_tree->setFont(font);
}

// Brings the comments button in line with the stored setting, which is the master copy; the
// button's own state is not read.
void CViewProject::UpdateToolBar()
{
    if (!m_app || !m_app->config)
        return;
    CGlobalSettings globals;
    m_app->config->GetGlobals(globals);
    for (QAction* a : m_toolBar->actions())
        if (a->data().toInt() == ID_EXPLORER_TOGGLE_COMMENTS)
            a->setChecked(globals.projectViewComments != 0);
}

// Appends a group below m_root, which must exist already, and records it in m_groups for
// GroupNode. The check state is left to the caller.
QTreeWidgetItem* CViewProject::AddGroup(int group, const char* text)
{
    auto* item = new QTreeWidgetItem(m_root, {QString::fromLatin1(text)});
    item->setIcon(0, QIcon(QPixmap::fromImage(Strip()[kFolder])));
    item->setData(0, kImageRole, static_cast<int>(kFolder));
    item->setData(0, kLayerRole, -1);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    m_groups[static_cast<size_t>(group)] = item;
    return item;
}

// Appends an object's node to a group made earlier by AddGroup. The pointer is stored as a plain
// number and owned by its collection, so the tree must be filled again before an object that was
// deleted can be reached through its node. Layers pass a null object and their index instead. A
// negative image leaves the node without an icon, as for waypoints, whose symbol is set
// afterwards.
QTreeWidgetItem* CViewProject::AddLeaf(int group, const QString& text, int image, void* object, int layerIndex,
                                       bool checked)
{
    auto* item = new QTreeWidgetItem(GroupNode(group), {text});
    if (image >= 0) {
        item->setIcon(0, QIcon(QPixmap::fromImage(Strip()[static_cast<size_t>(image)])));
    }
    item->setData(0, kImageRole, image);
    item->setData(0, kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    item->setData(0, kLayerRole, layerIndex);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Rebuilds everything instead of updating single nodes, keeping just which groups were open. If a
// collection or the configuration is not there yet, it returns before touching anything and the
// tree stays as it was.
void CViewProject::FillTree()
{
    CProjectLists& lists = ProjectLists();
    if (!m_app || !m_app->sections || !lists.comments || !lists.waypoints || !m_app->soundings || !lists.layers ||
        !lists.areas || !m_app->rawDataFiles || !lists.routes || !m_app->config)
        return;
    // Comes before the nodes are made, because the root's bold font is derived from the tree's
    // font.
    ApplyFont();
    UpdateToolBar();
    CGlobalSettings globals;
    m_app->config->GetGlobals(globals);
    const bool suffix = globals.projectViewComments == 1;

    // Which nodes are expanded now (a node not made yet counts as expanded).
    if (m_root) {
        // Slot 0 belongs to the root and group g uses slot g + 1. This must be read before clear()
        // destroys the nodes.
        m_expanded[0] = m_root->isExpanded();
        for (int g = 0; g < kGroupCount; ++g)
            m_expanded[static_cast<size_t>(g) + 1] = GroupNode(g) ? GroupNode(g)->isExpanded() : true;
    }

    // Without this flag each setCheckState below would enter OnItemChanged, which would write the
    // value back, mark the project modified and redraw the map.
    m_filling = true;
    m_tree->setUpdatesEnabled(false);
    // Deletes all nodes, and with them the current item and the selection. The group pointers are
    // reset at once because they now point to freed nodes.
    m_tree->clear();
    m_groups.fill(nullptr);

    m_root = new QTreeWidgetItem(m_tree, {QStringLiteral("Project")});
    m_root->setIcon(0, QIcon(QPixmap::fromImage(Strip()[kFolder])));
    m_root->setData(0, kImageRole, static_cast<int>(kFolder));
    m_root->setData(0, kLayerRole, -1);
    m_root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    QFont bold = m_tree->font();
    bold.setBold(true);
    m_root->setFont(0, bold);

    uint8_t showMaps = 1, showGrids = 1, showSideScan = 1;
    lists.layers->GetSwitches(showMaps, showGrids, showSideScan);
    // The order of this table is the order of the groups on screen. The check marks come from the
    // collections' own flags, which are independent of the flags of the objects inside.
    const struct {
        int group;
        const char* text;
        bool checked;
    } groups[] = {{kMaps, "Maps", showMaps != 0},
                  {kMatrices, "Matrices", showGrids != 0},
                  {kRawData, "Raw Data", m_app->rawDataFiles->visible != 0},
                  {kSoundings, "Soundings", m_app->soundings->visible},
                  {kSideScan, "Sidescan Files", showSideScan != 0},
                  {kWaypoints, "Waypoints", lists.waypoints->visible},
                  {kComments, "Comments", lists.comments->visible},
                  {kBoundaries, "Boundaries", lists.areas->visible},
                  {kSections, "Sections", m_app->sections->visible},
                  {kRoutes, "Routes", lists.routes->visible}};
    for (const auto& g : groups)
        AddGroup(g.group, g.text)->setCheckState(0, g.checked ? Qt::Checked : Qt::Unchecked);

    // Layers: three passes by kind.
    const int layerCount = lists.layers->GetLayerCount();
    // Kinds 1 and 2 go to Maps, 3 to Matrices and 4 to Sidescan Files; a layer of another kind
    // gets no node. A pass with one kind names it twice because the test below compares with both
    // entries. Sidescan files share the grid picture.
    const struct {
        int group;
        int kinds[2];
        int image, failed;
    } passes[] = {{kMaps, {1, 2}, kMap, kMapFailed}, {kMatrices, {3, 3}, kGrid, kGridFailed}, {kSideScan, {4, 4}, kGrid, kGridFailed}};
    for (const auto& pass : passes) {
        for (int i = 0; i < layerCount; ++i) {
            const SMapLayerRecord layer = lists.layers->GetLayer(i);
            if (layer.kind != pass.kinds[0] && layer.kind != pass.kinds[1])
                continue;
            // The index is the position in the whole layer list, not within the group: with kinds
            // 3, 1, 4 the single map keeps index 1. OnItemChanged hands this number to
            // setLayerVisible, so a change in the layer order calls for a new fill.
            AddLeaf(pass.group, layer.name, layer.loadFailed ? pass.failed : pass.image, nullptr, i, layer.visible);
        }
    }
    for (CWaypoint* w : lists.waypoints->Elements()) {
        QTreeWidgetItem* item = AddLeaf(kWaypoints, w->name, -1, w, -1, w->visible);
        // A symbol number outside the icon list, such as -1, leaves the waypoint without an icon
        // instead of reading past the end.
        if (w->symbol >= 0 && static_cast<size_t>(w->symbol) < m_symbolIcons.size())
            item->setIcon(0, m_symbolIcons[static_cast<size_t>(w->symbol)]);
    }
    // A raw data file without a name is labelled from its path, so its node is not left blank.
    for (CRawDataFile* f : m_app->rawDataFiles->Files()) {
        const QString name = f->name.isEmpty() ? StripFolder(f->path) : f->name;
        AddLeaf(kRawData, WithComment(name, f->comment, suffix), kTrack, f, -1, f->visible != 0);
    }
    for (CSounding* s : m_app->soundings->Elements())
        AddLeaf(kSoundings, WithComment(s->name, s->comment, suffix), s->active ? kTrackActive : kTrack, s, -1, s->visible);
    for (CComment* c : lists.comments->Elements())
        AddLeaf(kComments, c->text, kComment, c, -1, c->visible);
    for (CArea* a : lists.areas->Elements())
        AddLeaf(kBoundaries, WithComment(a->name, a->description, suffix), a->active ? kBoundaryActive : kBoundary, a, -1,
                a->visible);
    for (CSection* s : m_app->sections->Elements())
        AddLeaf(kSections, s->name, s->active ? kSectionActive : kSection, s, -1, s->visible);
    for (CRoute* r : lists.routes->Elements())
        AddLeaf(kRoutes, WithComment(r->name, r->description, suffix), r->active ? kRouteActive : kRoute, r, -1, r->visible);

    // The groups get back the state saved above, while the root is opened every time.
    for (int g = 0; g < kGroupCount; ++g)
        GroupNode(g)->setExpanded(m_expanded[static_cast<size_t>(g) + 1]);
    m_root->setExpanded(true);
    m_tree->setUpdatesEnabled(true);
    m_filling = false;
}

// Asks the map view to redraw through the shell's slot; does nothing when no map view is
// connected.
void CViewProject::RedrawMap()
{
    if (m_app && m_app->shellSlots.mapView)
        m_app->shellSlots.mapView(UM_REDRAW_MAP, 0);
}

// Answers for a group node and for its direct children alike, relying on the tree being no deeper
// than that. The root and null give -1.
int CViewProject::GroupOf(const QTreeWidgetItem* node) const
{
    if (!node)
        return -1;
    for (int g = 0; g < kGroupCount; ++g)
        if (GroupNode(g) && (node == GroupNode(g) || node->parent() == GroupNode(g)))
            return g;
    return -1;
}

// Returns the strip number stored with the node, so callers can tell active or failed entries by
// their picture. It is -1 for null and for waypoints.
int CViewProject::ImageOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kImageRole).toInt() : -1;
}

// Carries a check box change into the project. The group number selects the collection, and the
// node's level decides whether the collection's flag or one object's flag is written. Changes made
// while m_filling is set are ignored.
void CViewProject::OnItemChanged(QTreeWidgetItem* item)
{
    if (m_filling || !item || item == m_root)
        return;
    const bool visible = item->checkState(0) == Qt::Checked;
    const int group = GroupOf(item);
    // Puts the check box back when the change cannot be applied. The flag is needed because
    // setCheckState raises itemChanged again at once; without it the handler would revert its own
    // revert without end.
    auto revert = [this, item, visible]() {
        m_filling = true;
        item->setCheckState(0, visible ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
    };
    if (!m_app || !m_app->IsProjectOpen() || group < 0) {
        revert();
        return;
    }
    CProjectLists& lists = ProjectLists();
    if (item->parent() == m_root) {
        // A group: the whole collection's flag; the objects keep their own.
        switch (group) {
        case kMaps:
        case kMatrices:
        case kSideScan:
            if (lists.layers) {
                // The three layer switches can only be written together, so the current values are
                // read first and one of them is replaced. Hiding Maps thus leaves Matrices and
                // Sidescan Files as they were.
                uint8_t maps = 1, grids = 1, sideScan = 1;
                lists.layers->GetSwitches(maps, grids, sideScan);
                (group == kMaps ? maps : group == kMatrices ? grids : sideScan) = visible ? 1 : 0;
                lists.layers->SetSwitches(maps, grids, sideScan);
            }
            break;
        case kRawData: m_app->rawDataFiles->visible = visible ? 1 : 0; break;
        case kSoundings: m_app->soundings->visible = visible; break;
        case kWaypoints: lists.waypoints->visible = visible; break;
        case kComments: lists.comments->visible = visible; break;
        case kBoundaries: lists.areas->visible = visible; break;
        case kSections: m_app->sections->visible = visible; break;
        case kRoutes: lists.routes->visible = visible; break;
        default: break;
        }
    } else {
        // The stored number carries no type, so the group decides the cast. Each cast must name
        // the same class that FillTree passed to AddLeaf for that group.
        void* object = reinterpret_cast<void*>(item->data(0, kObjectRole).value<quintptr>());
        switch (group) {
        case kMaps:
        case kMatrices:
        case kSideScan:
            if (lists.setLayerVisible)
                lists.setLayerVisible(item->data(0, kLayerRole).toInt(), visible);
            break;
        case kRawData:
            // Raw data files and soundings carry a modified mark of their own, set here in
            // addition to the project's mark below. The other kinds change their visible flag
            // alone.
            if (auto* f = static_cast<CRawDataFile*>(object)) {
                f->visible = visible ? 1 : 0;
                f->SetModified(true);
            }
            break;
        case kSoundings:
            if (auto* s = static_cast<CSounding*>(object)) {
                s->visible = visible;
                s->SetModified(true);
            }
            break;
        case kWaypoints: if (object) static_cast<CWaypoint*>(object)->visible = visible; break;
        case kComments: if (object) static_cast<CComment*>(object)->visible = visible; break;
        case kBoundaries: if (object) static_cast<CArea*>(object)->visible = visible; break;
        case kSections: if (object) static_cast<CSection*>(object)->visible = visible; break;
        case kRoutes: if (object) static_cast<CRoute*>(object)->visible = visible; break;
        default: break;
        }
    }
    m_app->SetModified(true);
    RedrawMap();
}

// Handles keys, Ctrl+wheel and context menus before the tree sees them. Returning true consumes
// the event; whatever is not handled goes on to the tree as usual.
bool CViewProject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_F2) {
            if (m_app && m_app->IsProjectOpen())
                OnCommand(key->key() == Qt::Key_Delete ? ID_EXPLORER_REMOVE : ID_EXPLORER_EDIT);
            // Delete and F2 are consumed even with no project open, so the tree never acts on them
            // itself.
            return true;
        }
    }
    if ((watched == m_tree || watched == m_tree->viewport()) && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Scrolling down makes the font smaller, up makes it larger. A purely horizontal
            // movement has a delta of 0 and is consumed without a change.
            const int delta = wheel->angleDelta().y();
            if (delta != 0)
                OnCommand(delta < 0 ? ID_EXPLORER_FONT_SMALLER : ID_EXPLORER_FONT_LARGER);
            return true;
        }
    }
    if ((watched == m_tree || watched == m_tree->viewport()) && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QTreeWidgetItem* node = nullptr;
        QPoint at;
        // A menu opened by keyboard has no useful mouse position, so it belongs to the current
        // item and opens at that item's lower right corner. visualItemRect is in viewport
        // coordinates, hence the mapping through the viewport.
        if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
            node = m_tree->currentItem();
            if (node)
                at = m_tree->viewport()->mapToGlobal(m_tree->visualItemRect(node).bottomRight());
        } else {
            // The event may have come from the tree or from its viewport, whose origins can
            // differ, so the position is taken from the global one. The node hit becomes current,
            // so that menu commands apply to it and not to the earlier selection.
            const QPoint local = m_tree->viewport()->mapFromGlobal(menuEvent->globalPos());
            node = m_tree->itemAt(local);
            if (node)
                m_tree->setCurrentItem(node);
            at = menuEvent->globalPos();
        }
        if (node) {
            if (QMenu* menu = CreateContextMenu(node)) {
                // exec() returns only after the menu has closed, so it can be deleted right after.
                // An empty menu is not shown but still has to be deleted.
                if (!menu->actions().isEmpty())
                    menu->exec(at);
                delete menu;
            }
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Draws a one-pixel frame around the tree, in the gap left by the layout's margins and spacing.
// drawRect covers one pixel more than the given width: a tree on columns 1 to 100 gets the
// rectangle from 0 with width 101, whose lines fall on 0 and 101, just outside it.
void CViewProject::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(m_tree->geometry().adjusted(-1, -1, 0, 0));
}

// Flips the stored setting, saves it and refills, which updates both the labels and the button.
// Needs m_app and its config to be set.
void CViewProject::ToggleComments()
{
    CGlobalSettings globals;
    m_app->config->GetGlobals(globals);
    globals.projectViewComments = globals.projectViewComments ? 0 : 1;
    m_app->config->SetGlobals(globals);
    m_app->config->Save();
    FillTree();
}

// The delta is in tenths of a point and is added to the stored size. At the limits the result
// stays put: 195 plus 10 gives 200, and 60 minus 10 stays 60. FillTree then applies the new font,
// including the bold copy held by the root.
void CViewProject::ChangeFontSize(int delta)
{
    CGlobalSettings globals;
    m_app->config->GetGlobals(globals);
    globals.projectViewSize = ClampSize(globals.projectViewSize + delta);
    m_app->config->SetGlobals(globals);
    m_app->config->Save();
    FillTree();
}
