/*
 * Edits one route in a modeless window: a table of its waypoints with leg lengths and bearings,
 * and commands that change, import, export or upload it. Buttons, menus, the context menu and keys
 * all end in OnCommand, whose handlers change the route and then call Changed to rebuild the table
 * and redraw the map. The table rows hold raw waypoint pointers, so a change to the route has to
 * be followed by a refresh. The project may delete the route while the window is open, so
 * RouteGone is asked before the route is used and again after a modal dialog. A 100 ms timer
 * notices such a deletion and passes row selections on to the map.
 */
#include "exchange/ui/DialogRoutePlanner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "acquisition/Plugin.h"
#include "canvas/ShapeVertex.h"
#include "acquisition/PluginTypes.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DeviceConfig.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperFiles.h"
#include "foundation/WriteFailure.h"
#include "foundation/HelperGeometry.h"
#include "foundation/HelperText.h"
#include "foundation/ReadRefusals.h"
#include "foundation/ui/WindowHelpers.h"
#include "formats/FileNmea.h"
#include "formats/FileQGC.h"
#include "geodesy/Cfg.h"
#include "map/readers/FileGpx.h"
#include "processing/ui/DialogSelect.h"
#include "project/Sections.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "project/ui/ProjectDialogHooks.h"
#include "project/ui/ProjectHelpLink.h"

namespace {

// Codes for the map view hook: the first is sent after the route changed and on closing, the
// second after the map was centred on a point. The last two constants go to the main frame when an
// upload starts.
constexpr unsigned kRedrawMapData = 1025;
constexpr unsigned kRedrawMap = 1124;
constexpr unsigned kShowLogTab = 1116;
constexpr int kAutoPilotTab = 4;

// Ties the export and the import command of one format to the same extension and filter, so
// OnExport and OnImport search one table. ASCII has no entry because both methods hand it to a
// dialog of its own before the search.
struct PlannerFileKind {
    int exportId;
    int importId;
    const char* extension;
    const char* filter;
};
const PlannerFileKind kPlannerFiles[] = {
    {CDialogRoutePlanner::ID_EXPORT_GPX, CDialogRoutePlanner::ID_IMPORT_GPX, "gpx", "GPX Route Files (*.gpx)|*.gpx||"},
    {CDialogRoutePlanner::ID_EXPORT_QGC, CDialogRoutePlanner::ID_IMPORT_QGC, "waypoints",
     "QGroundControl Waypoint Files (*.waypoints)|*.waypoints||"},
    {CDialogRoutePlanner::ID_EXPORT_NMEA, CDialogRoutePlanner::ID_IMPORT_NMEA, "", "NMEA Waypoint Files (*.*)|*.*||"},
};

// The hook may be unset, and then nothing is redrawn.
void RedrawPlannerMap(unsigned code)
{
    if (ProjectDialogHooks().mapView)
        ProjectDialogHooks().mapView(code);
}

// The decimal id becomes the object name, as for the other controls of the window. Auto-default is
// off so that Enter does not press a button that happens to have the focus.
QPushButton* PlannerButton(QWidget* owner, QStyle::StandardPixmap icon, const QString& text, int id)
{
    auto* button = new QPushButton(owner->style()->standardIcon(icon), text);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

} // namespace

const char* const CDialogRoutePlanner::kTitle = "Tervaloquine Bathovista - Route Planner";

// The order of construction matters: the menus are built before the tool buttons that show them,
// the table before the signals and the timer that use it, and RefreshList and UpdateMenuState come
// last, when what they touch exists.
CDialogRoutePlanner::CDialogRoutePlanner(CRoute* route, const SRoutePlannerContext& context, QWidget* parent)
    : QDialog(parent), m_route(route), m_context(context), m_history(std::make_unique<CUndoRedo>())
{
    // The watch starts while the route is still alive; RouteGone asks it later, since the raw
    // pointer itself cannot tell that its object was deleted.
    m_routeWatch = CLifetimeWatch<CRoute>(m_route);
    setObjectName(QStringLiteral("CDialogRoutePlanner"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setModal(false);
    resize(760, 520);
    auto* top = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    top->setMenuBar(menuBar);
    BuildMenus();
    // NewMenu makes the window the parent of the Import and Export menus too, so they turn up in
    // this search. Their "submenu" property keeps them off the bar, which leaves File, Edit, Add
    // and Tools.
    for (QMenu* menu : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (!menu->property("submenu").toBool())
            menuBar->addMenu(menu);

    auto* note = new QGroupBox;
    auto* noteLayout = new QVBoxLayout(note);
    noteLayout->addWidget(new QLabel(QStringLiteral("Use the routeplanner tool to create routes for surveying by autopilot or USV")));
    noteLayout->addWidget(new QLabel(
        QStringLiteral("Use the 'Transfer Route...' button to upload the route to your autopilot (plugin required).")));
    top->addWidget(note);

    auto* buttons = new QHBoxLayout;
    auto* addSections = PlannerButton(this, QStyle::SP_FileDialogListView, QStringLiteral("Add Section(s)..."), IDC_ADD_SECTIONS);
    auto* addWaypoints = PlannerButton(this, QStyle::SP_FileDialogNewFolder, QStringLiteral("Add Waypoint(s)..."), IDC_ADD_WAYPOINTS);
    auto* clear = PlannerButton(this, QStyle::SP_TrashIcon, QStringLiteral("Clear Route..."), IDC_CLEAR);
    auto* reverse = PlannerButton(this, QStyle::SP_BrowserReload, QStringLiteral("Reverse Route"), IDC_REVERSE);
    auto* wgs84 = PlannerButton(this, QStyle::SP_DriveNetIcon, QStringLiteral("Show WGS84"), IDC_SHOW_WGS84);
    m_transfer = PlannerButton(this, QStyle::SP_ArrowUp, QStringLiteral("Transfer Route..."), IDC_TRANSFER);
    m_exportButton = new QToolButton;
    m_exportButton->setObjectName(QString::number(IDC_EXPORT));
    m_exportButton->setText(QStringLiteral("Export Route..."));
    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_exportButton->setPopupMode(QToolButton::MenuButtonPopup);
    // The same menu object also hangs under File, so both places share their actions and enabled
    // states.
    m_exportButton->setMenu(m_exportMenu);
    m_importButton = new QToolButton;
    m_importButton->setObjectName(QString::number(IDC_IMPORT));
    m_importButton->setText(QStringLiteral("Import Route..."));
    m_importButton->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_importButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_importButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_importButton->setMenu(m_importMenu);
    // The list type is spelled out because the elements are of different pointer types, from which
    // a plain braced list could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{addSections, addWaypoints, clear, reverse, wgs84, m_importButton,
                                                      m_exportButton, m_transfer})
        buttons->addWidget(w);
    buttons->addStretch();
    top->addLayout(buttons);

    // The six columns must agree with the header labels, the texts array in RefreshList and the
    // width shares in showEvent.
    m_list = new QTableWidget(0, 6);
    m_list->setObjectName(QString::number(IDC_LIST));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The table only displays the route; edits go through the commands, so a cell text can never
    // differ from its waypoint.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->verticalHeader()->hide();
    m_list->setHorizontalHeaderLabels({QStringLiteral("Waypoint"), QStringLiteral("Easting"), QStringLiteral("Northing"),
                                       QStringLiteral("Distance"), QStringLiteral("Length"), QStringLiteral("Bearing")});
    top->addWidget(m_list, 1);
    top->addWidget(NewProjectHelpLink(
        this,
        QStringLiteral("Click here to open the documentation on how to create and upload routes using the route planner."),
        QStringLiteral("route-planner")));

    connect(addSections, &QPushButton::clicked, this, [this] { OnCommand(IDC_ADD_SECTIONS); });
    connect(addWaypoints, &QPushButton::clicked, this, [this] { OnCommand(IDC_ADD_WAYPOINTS); });
    connect(clear, &QPushButton::clicked, this, [this] { OnCommand(ID_CLEAR_ROUTE); });
    connect(reverse, &QPushButton::clicked, this, [this] { OnCommand(ID_REVERSE_ROUTE); });
    connect(wgs84, &QPushButton::clicked, this, [this] { OnCommand(IDC_SHOW_WGS84); });
    connect(m_transfer, &QPushButton::clicked, this, [this] { OnCommand(ID_TRANSFER_ROUTE); });
    // A click on the face of a menu button opens its menu as well.
    connect(m_exportButton, &QToolButton::clicked, m_exportButton, &QToolButton::showMenu);
    connect(m_importButton, &QToolButton::clicked, m_importButton, &QToolButton::showMenu);
    // This only notes the change; the timer acts on it, so several changes within one tick move
    // the map once. Changes made while RefreshList empties and fills the table are ignored,
    // otherwise a refresh would count as a selection by the user.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            m_selectionChanged = true;
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnContextMenu(at); });

    m_transfer->setEnabled(HasAutopilot());
    RestoreWindowPlacement(this, QStringLiteral("RoutePlanner"), false);
    // RouteGone stands first in the condition, so it runs on each tick, whether or not the
    // selection changed. That is how a deleted route is noticed while the user does nothing.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!RouteGone() && m_selectionChanged)
            ShowSelection();
    });
    m_timer->start(100);
    RefreshList();
    UpdateMenuState();
}

// The notice from OnRouteSent may still be open. It deletes itself when closed, hence the test
// before deleting it here.
CDialogRoutePlanner::~CDialogRoutePlanner()
{
    m_timer->stop();
    if (m_sentBox)
        delete m_sentBox.data();
}

// The window owns the menu, which the constructor's search relies on. Refreshing the states in
// aboutToShow means Undo, Redo and Transfer are right at the moment the menu opens, even if the
// history or device list changed without a call to Changed.
QMenu* CDialogRoutePlanner::NewMenu(const QString& title)
{
    auto* menu = new QMenu(title, this);
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenuState(); });
    return menu;
}

// The id is stored twice: the lambda uses it to run the command, and the action's data lets
// MenuAction find the action again.
QAction* CDialogRoutePlanner::AddItem(QMenu* menu, const QString& text, int id)
{
    QAction* action = menu->addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions.push_back(action);
    return action;
}

void CDialogRoutePlanner::BuildMenus()
{
    QMenu* file = NewMenu(QStringLiteral("&File"));
    m_importMenu = NewMenu(QStringLiteral("Import Route"));
    // Read by the constructor, which leaves menus with this property off the menu bar.
    m_importMenu->setProperty("submenu", true);
    AddItem(m_importMenu, QStringLiteral("Import GPX..."), ID_IMPORT_GPX);
    AddItem(m_importMenu, QStringLiteral("Import QGC..."), ID_IMPORT_QGC);
    AddItem(m_importMenu, QStringLiteral("Import ASCII..."), ID_IMPORT_ASCII);
    AddItem(m_importMenu, QStringLiteral("Import NMEA..."), ID_IMPORT_NMEA);
    m_exportMenu = NewMenu(QStringLiteral("Export Route"));
    m_exportMenu->setProperty("submenu", true);
    AddItem(m_exportMenu, QStringLiteral("Export GPX..."), ID_EXPORT_GPX);
    AddItem(m_exportMenu, QStringLiteral("Export QGC..."), ID_EXPORT_QGC);
    AddItem(m_exportMenu, QStringLiteral("Export ASCII..."), ID_EXPORT_ASCII);
    AddItem(m_exportMenu, QStringLiteral("Export NMEA..."), ID_EXPORT_NMEA);
    file->addMenu(m_importMenu);
    file->addMenu(m_exportMenu);

    QMenu* edit = NewMenu(QStringLiteral("&Edit"));
    // The keys are the window's own (keyPressEvent); the menu shows them.
    AddItem(edit, QStringLiteral("&Undo\tCtrl-Z"), ID_UNDO);
    AddItem(edit, QStringLiteral("&Redo\tCtrl-Y"), ID_REDO);
    edit->addSeparator();
    AddItem(edit, QStringLiteral("Clear Route..."), ID_CLEAR_ROUTE);
    edit->addSeparator();
    AddItem(edit, QStringLiteral("Reverse Route"), ID_REVERSE_ROUTE);

    QMenu* add = NewMenu(QStringLiteral("&Add"));
    AddItem(add, QStringLiteral("&Sections..."), IDC_ADD_SECTIONS);
    AddItem(add, QStringLiteral("&Waypoints..."), IDC_ADD_WAYPOINTS);

    QMenu* tools = NewMenu(QStringLiteral("&Tools"));
    AddItem(tools, QStringLiteral("Transfer Route"), ID_TRANSFER_ROUTE);
    tools->addSeparator();
    AddItem(tools, QStringLiteral("Show Autopilot Log..."), ID_SHOW_AUTOPILOT_LOG);
}

// Gives null for an id without a menu item, such as the move commands, which exist in the context
// menu alone; callers must test the result.
QAction* CDialogRoutePlanner::MenuAction(int id) const
{
    for (QAction* a : m_actions)
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

// Covers the menu items only. The Transfer button is set in the constructor and then by
// OnTransferRoute and OnRouteSent, because it also has to stay disabled during an upload.
void CDialogRoutePlanner::UpdateMenuState()
{
    if (QAction* a = MenuAction(ID_UNDO))
        a->setEnabled(m_history->CanUndo());
    if (QAction* a = MenuAction(ID_REDO))
        a->setEnabled(m_history->CanRedo());
    if (QAction* a = MenuAction(ID_TRANSFER_ROUTE))
        a->setEnabled(HasAutopilot());
}

// typeMask is a set of bits, so a device that combines the autopilot type with others counts too.
// Null entries in the device list are passed over.
bool CDialogRoutePlanner::HasAutopilot() const
{
    if (!m_context.devices)
        return false;
    for (const CDeviceConfig* d : *m_context.devices)
        if (d && (d->typeMask & PLUGIN_TYPE_AUTOPILOT))
            return true;
    return false;
}

// Column 0 carries the waypoint's address as an integer. A row without an item, including the -1
// that MarkRow may return, gives null. The pointer is good only as long as the route has not
// dropped the point since the last RefreshList.
CWaypoint* CDialogRoutePlanner::PointOf(int row) const
{
    const QTableWidgetItem* item = m_list->item(row, 0);
    return item ? reinterpret_cast<CWaypoint*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

std::vector<int> CDialogRoutePlanner::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model reports rows in an order that depends on how they were selected; sorted,
    // a click on row 5 and then on row 2 gives 2, 5, which is route order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Picks the one row that stands for the selection. The current row can lie outside the selection,
// for instance after Ctrl+click deselected it: with rows 2 and 5 selected, a current row 5 gives
// 5, but a current row 7 gives 2. An empty selection gives -1.
int CDialogRoutePlanner::MarkRow() const
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return -1;
    const int current = m_list->currentRow();
    return std::find(rows.begin(), rows.end(), current) != rows.end() ? current : rows.front();
}

// Rebuilds the table from the route instead of patching rows, since one moved point alters the
// legs next to it and the running distances that follow. The selection is lost on the way; OnMove
// restores it through ReselectPoint.
void CDialogRoutePlanner::RefreshList()
{
    if (RouteGone() || !m_context.cfg || !m_context.config)
        return;
    CUnitsSettings units;
    m_context.config->GetUnits(units);
    // Emptying the table below clears the selection. With the flag up, that is not taken for a
    // click; it must be lowered again at the end or later clicks would be ignored.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_list->horizontalHeaderItem(1)->setText(m_gridDisplay ? QStringLiteral("Easting") : QStringLiteral("Longitude"));
    m_list->horizontalHeaderItem(2)->setText(m_gridDisplay ? QStringLiteral("Northing") : QStringLiteral("Latitude"));
    m_list->clearContents();
    m_list->setRowCount(0);
    QString unit;
    m_context.cfg->GetUnitShortName(m_context.cfg->GetHorizontalUnits(), unit);
    const auto& points = m_route->Elements();
    m_list->setRowCount(static_cast<int>(points.size()));
    // These live outside the loop so that the first row shows zeros and the distance accumulates.
    // Legs of 100 and 50 metres give distance 0, 100, 150 and length 0, 100, 50.
    double distance = 0.0, length = 0.0, bearing = 0.0;
    const CWaypoint* previous = nullptr;
    int row = 0;
    for (CWaypoint* p : points) {
        double northing = 0.0, easting = 0.0;
        m_context.cfg->WGS84ToMap(p->latitude, p->longitude, northing, easting);
        // Every leg counts, also one that starts on the equator or the prime meridian.
        if (previous) {
            length = VincentyDistance(previous->latitude, previous->longitude, p->latitude, p->longitude);
            bearing = GreatCircleBearing(previous->latitude, previous->longitude, p->latitude, p->longitude);
            distance += length;
        }
        previous = p;
        QString first, second;
        // The horizontal coordinate comes first in both forms, easting or longitude, to match the
        // two headers set above.
        if (m_gridDisplay) {
            first = QString::asprintf("%.3lf", easting);
            second = QString::asprintf("%.3lf", northing);
        } else {
            FormatLongitude(p->longitude, units.displayFormat, first);
            FormatLatitude(p->latitude, units.displayFormat, second);
        }
        QString name = p->name;
        // Shortens the shown text only: a point named WPT007 appears as 007, and its own name is
        // unchanged.
        name.remove(QStringLiteral("WPT"));
        // Distances stay in metres while they are added up and are converted just for display, so
        // rounding to whole units does not build up from row to row.
        const QString texts[] = {
            name,
            first,
            second,
            QString::asprintf("%.0lf ", m_context.cfg->MetresToHorizontalUnits(distance)) + unit,
            QString::asprintf("%.0lf ", m_context.cfg->MetresToHorizontalUnits(length)) + unit,
            QString::asprintf("%.2lf", bearing) + QChar(0x00B0),
        };
        for (int col = 0; col < 6; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            item->setTextAlignment(col == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            // One cell per row is enough for the pointer; PointOf reads it from column 0.
            if (col == 0)
                item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(p)));
            m_list->setItem(row, col, item);
        }
        ++row;
    }
    m_list->setUpdatesEnabled(true);
    m_filling = false;
}

// The step that follows a change of the route. The table comes first, because until it is rebuilt
// its rows may hold pointers to points that no longer exist.
void CDialogRoutePlanner::Changed()
{
    RefreshList();
    RedrawPlannerMap(kRedrawMapData);
    UpdateMenuState();
}

// Reports whether there is no route to work on, and on the first call after a deletion also cleans
// up. m_route is set to null there, so the cleanup runs once and later calls just return true. It
// matters to call this before m_route or a row's pointer is used.
bool CDialogRoutePlanner::RouteGone()
{
    if (m_route && m_routeWatch.Gone()) {
        // The project deleted the route (another project, an undone step of the route list, the
        // route removed): its points went with it, and the window has nothing left to edit.
        m_route = nullptr;
        m_selectionChanged = false;
        // The rows point at deleted waypoints and must go now; the flag keeps their removal from
        // being noted as a new selection.
        m_filling = true;
        m_list->setRowCount(0);
        m_filling = false;
        // Closing waits for the event loop, because the caller may be in the middle of a command
        // of this window. With the window as context, the call is dropped if the window is
        // destroyed first. The visibility test avoids a second close when closeEvent itself was
        // what found the route gone.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                close();
        });
    }
    return !m_route;
}

// The result of RouteGone is not used here; the call is made so that a dead route is cleared to
// null before a handler looks at it. The handlers that edit the route test again themselves.
void CDialogRoutePlanner::OnCommand(int id)
{
    RouteGone();
    switch (id) {
    case IDC_ADD_SECTIONS: OnAddSections(); break;
    case IDC_ADD_WAYPOINTS: OnAddWaypoints(); break;
    case ID_CLEAR_ROUTE: OnClearRoute(); break;
    case ID_REVERSE_ROUTE:
        Recorded([this] {
            // Works on a copy, because MoveToLast reorders the list being walked. For A B C the
            // copy is C B A; moving C, B and A to the end in turn gives A B C, then A C B, then C
            // B A.
            std::vector<CWaypoint*> points = m_route->Elements();
            std::reverse(points.begin(), points.end());
            for (CWaypoint* p : points)
                m_route->MoveToLast(p);
        });
        break;
    case ID_MOVE_UP:
    case ID_MOVE_DOWN:
    case ID_MOVE_TO_HEAD:
    case ID_MOVE_TO_TAIL: OnMove(id); break;
    case ID_REMOVE: OnRemove(); break;
    case ID_UNDO: OnUndoRedo(true); break;
    case ID_REDO: OnUndoRedo(false); break;
    case ID_REFRESH: RefreshList(); break;
    case IDC_SHOW_WGS84:
        m_gridDisplay = !m_gridDisplay;
        RefreshList();
        break;
    // With nothing selected MarkRow gives -1 and PointOf null, so the map stays where it is.
    case ID_SHOW_ON_MAP: {
        CWaypoint* p = m_route ? PointOf(MarkRow()) : nullptr;
        if (p && ProjectDialogHooks().centerOnGeo) {
            ProjectDialogHooks().centerOnGeo(p->latitude, p->longitude);
            RedrawPlannerMap(kRedrawMap);
        }
        break;
    }
    case ID_EXPORT_GPX:
    case ID_EXPORT_QGC:
    case ID_EXPORT_NMEA:
    case ID_EXPORT_ASCII: OnExport(id); break;
    case ID_IMPORT_GPX:
    case ID_IMPORT_QGC:
    case ID_IMPORT_NMEA:
    case ID_IMPORT_ASCII: OnImport(id); break;
    case ID_TRANSFER_ROUTE: OnTransferRoute(); break;
    case ID_SHOW_AUTOPILOT_LOG: OnShowAutopilotLog(); break;
    default: break;
    }
}

void CDialogRoutePlanner::OnAddSections()
{
    if (!m_context.sections || RouteGone() || !m_context.cfg)
        return;
    CDialogSelectSections select(m_context.sections, this);
    if (select.exec() != QDialog::Accepted || RouteGone())
        return;
    // The sections are cloned because AppendSections takes ownership and may reverse them; the
    // project's own sections keep their direction. The route gets them by distance, not in the
    // order of the names.
    std::vector<CSection*> work;
    for (const QString& name : select.nameList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        for (const CSection* s : m_context.sections->Elements())
            if (s->name == name)
                work.push_back(s->Clone());
    AppendSections(std::move(work));
    Changed();
}

// Chains the sections into one path: the first given section leads, then the nearest remaining one
// follows, turned round if its far end is closer. Takes ownership of the sections, which are freed
// on return whether used or not.
void CDialogRoutePlanner::AppendSections(std::vector<CSection*> sections)
{
    // Ownership is taken before the first test, so the early returns below free the sections as
    // well. Null entries are dropped.
    std::vector<std::unique_ptr<CSection>> work;
    for (CSection* s : sections)
        if (s)
            work.emplace_back(s);
    if (RouteGone() || !m_context.cfg || work.empty())
        return;
    std::unique_ptr<CSection> current = std::move(work.front());
    work.erase(work.begin());
    for (;;) {
        const int count = current->GetVertexCount();
        if (count < 2)
            return;
        // The route goes on from the section's far end: its last vertex.
        const CShapeVertex* end = current->GetVertex(count - 1);
        // Copied as numbers, because the section that owns this vertex is freed when current is
        // replaced, and the coordinates are needed after that to choose the direction.
        const double endX = end->x, endY = end->y;
        for (int i = 0; i < count; ++i) {
            const CShapeVertex* v = current->GetVertex(i);
            CWaypoint* p = m_route->AddNew();
            if (!p)
                continue;
            double latitude = 0.0, longitude = 0.0;
            // The conversion takes northing before easting, hence y before x.
            m_context.cfg->MapToWGS84(v->y, v->x, latitude, longitude);
            p->latitude = latitude;
            p->longitude = longitude;
        }
        if (work.empty())
            return;
        // The nearest of the remaining sections by either end; on equal distances the earlier.
        std::size_t chosen = 0;
        double best = std::numeric_limits<double>::infinity();
        bool found = false;
        for (std::size_t i = 0; i < work.size(); ++i) {
            const int n = work[i]->GetVertexCount();
            if (n < 2)
                continue;
            const CShapeVertex* a = work[i]->GetVertex(0);
            const CShapeVertex* b = work[i]->GetVertex(n - 1);
            const double da = PlanarDistance(endX, endY, a->x, a->y);
            const double db = PlanarDistance(endX, endY, b->x, b->y);
            // With the path ending at (0,0), section A from (10,0) to (20,0) and section B from
            // (30,0) to (5,0), A sets best to 10 and B then wins with 5. The strict comparison is
            // what keeps the earlier section on a tie.
            if (!found || da < best || db < best) {
                best = std::min(da, db);
                chosen = i;
                found = true;
            }
        }
        // If no remaining section has two vertices, chosen is still 0; the vertex count test at
        // the top of the next round then ends the loop.
        current = std::move(work[chosen]);
        work.erase(work.begin() + static_cast<std::ptrdiff_t>(chosen));
        const int n = current->GetVertexCount();
        if (n >= 2) {
            const CShapeVertex* a = current->GetVertex(0);
            const CShapeVertex* b = current->GetVertex(n - 1);
            // Enters the section at its closer end. For B above, 30 is greater than 5, so it is
            // reversed and the path runs from (5,0) to (30,0), which becomes the next end.
            if (PlanarDistance(endX, endY, a->x, a->y) > PlanarDistance(endX, endY, b->x, b->y))
                current->Reverse();
        }
    }
}

void CDialogRoutePlanner::OnAddWaypoints()
{
    if (!m_context.waypoints || RouteGone())
        return;
    CDialogSelectWaypoint select(m_context.waypoints, 1, this);
    // The route may have gone while the dialog was open.
    if (select.exec() != QDialog::Accepted || RouteGone())
        return;
    // Points are appended in the order of the chosen names. Only the position is copied, so the
    // new point keeps the name that AddNew gave it. If several waypoints share a chosen name, each
    // of them is added.
    for (const QString& name : select.nameList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        for (const CWaypoint* w : m_context.waypoints->Elements())
            if (w->name == name)
                if (CWaypoint* p = m_route->AddNew()) {
                    p->latitude = w->latitude;
                    p->longitude = w->longitude;
                }
    Changed();
}

void CDialogRoutePlanner::OnClearRoute()
{
    if (RouteGone())
        return;
    // The question box runs its own event loop, in which the project can delete the route; the
    // second RouteGone after the answer covers that.
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Are you sure you want to delete ALL points in the active route?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes ||
        RouteGone())
        return;
    m_route->RemoveAll();
    Changed();
}

// Runs a change as one undoable step: a clone keeps the state before, and the history gets that
// clone together with the changed route. The change runs before this returns, so callers may
// capture local variables by reference. It is not called when the route is gone, so it can use
// m_route freely.
void CDialogRoutePlanner::Recorded(const std::function<void()>& change)
{
    if (RouteGone())
        return;
    const std::unique_ptr<CRoute> before(m_route->Clone());
    change();
    m_history->RecordRoute(CUndoRedo::NewStepId(), before.get(), m_route);
    Changed();
}

// Finds the row again by the waypoint's address, since a move changes its row number. Does nothing
// if the point is no longer listed.
void CDialogRoutePlanner::ReselectPoint(const CWaypoint* point)
{
    for (int row = 0; row < m_list->rowCount(); ++row)
        if (PointOf(row) == point) {
            m_list->setFocus();
            m_list->clearSelection();
            // This selection is not masked by m_filling, so the next timer tick centres the map on
            // the moved point.
            m_list->setCurrentCell(row, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            m_list->scrollToItem(m_list->item(row, 0));
            return;
        }
}

// Moves exactly one point; with none or several rows selected it does nothing. The point is looked
// up before Recorded, whose refresh replaces the rows, and its address is what ReselectPoint needs
// afterwards.
void CDialogRoutePlanner::OnMove(int id)
{
    if (RouteGone() || SelectedRows().size() != 1)
        return;
    CWaypoint* point = PointOf(MarkRow());
    if (!point)
        return;
    Recorded([this, id, point] {
        switch (id) {
        case ID_MOVE_UP: m_route->MoveUp(point); break;
        case ID_MOVE_DOWN: m_route->MoveDown(point); break;
        case ID_MOVE_TO_HEAD: m_route->MoveToFirst(point); break;
        default: m_route->MoveToLast(point); break;
        }
    });
    ReselectPoint(point);
}

void CDialogRoutePlanner::OnRemove()
{
    const std::vector<int> rows = SelectedRows();
    if (RouteGone() || rows.empty())
        return;
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Are you sure you want to delete the selected points from the route?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes ||
        RouteGone())
        return;
    // The points are gathered before the first one is removed. From then on the rows refer to
    // removed points, until Recorded ends with Changed and the table is rebuilt.
    std::vector<CWaypoint*> doomed;
    for (int row : rows)
        if (CWaypoint* p = PointOf(row))
            doomed.push_back(p);
    Recorded([this, &doomed] {
        for (CWaypoint* p : doomed)
            m_route->Remove(p);
    });
}

void CDialogRoutePlanner::OnUndoRedo(bool undo)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // CanUndo or CanRedo is asked first, because the keys reach this method even when the menu
    // item is disabled.
    const bool done = undo ? m_history->CanUndo() && m_history->Undo() : m_history->CanRedo() && m_history->Redo();
    QApplication::restoreOverrideCursor();
    if (done)
        Changed();
    // Runs also when nothing was done, so that the items match the history after a step that
    // failed.
    UpdateMenuState();
}

void CDialogRoutePlanner::OnExport(int id)
{
    if (RouteGone())
        return;
    // The ASCII export has a dialog of its own and takes no further part here; it does not get
    // this window's route.
    if (id == ID_EXPORT_ASCII) {
        if (m_context.runDialog)
            m_context.runDialog(nullptr, QStringLiteral("CDialogExportAscii"), QStringLiteral("Export ASCII"), nullptr);
        return;
    }
    for (const PlannerFileKind& kind : kPlannerFiles) {
        if (kind.exportId != id)
            continue;
        const QString path = ChooseProjectFile(this, true, QString::fromLatin1(kind.extension), QString::fromLatin1(kind.filter));
        if (path.isEmpty() || RouteGone())
            return;
        // Starts as a failure; a writer reports success with 0, and why receives its reason
        // otherwise.
        int result = -1;
        QString why;
        if (id == ID_EXPORT_GPX)
            result = CFileGpx().WriteRoute(path, m_route, &why);
        else if (id == ID_EXPORT_QGC)
            result = CFileQGC::WriteRoute(path, m_route, &why);
        else
            result = CFileNmea::WriteRoute(path, m_route, &why);
        if (result != 0) {
            const QString text = QStringLiteral("The route could not be exported to [%1]: %2.")
                                     .arg(QDir::toNativeSeparators(path), WriteFailureReason(path, why));
            WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Route] ") + text);
            QMessageBox::warning(this, windowTitle(),
                                 text + QStringLiteral("\n\nThe route was not exported; it is unchanged in the project."));
            return;
        }
        // A successful export ends by showing the file that was written, in the host's text viewer
        // if there is one.
        if (m_context.showTextFile)
            m_context.showTextFile(path);
        else
            OpenInNotepad(path);
        return;
    }
}

// Replaces the route by the contents of a file. The points are swapped only after reading
// succeeded and gave at least one waypoint, so a cancelled or failed import changes nothing.
void CDialogRoutePlanner::OnImport(int id)
{
    if (RouteGone())
        return;
    // The ASCII dialog works on the route itself. A result of 1 means that it was accepted, and
    // only then is the window refreshed.
    if (id == ID_IMPORT_ASCII) {
        // The window checks the route after each of its own modal steps; the route may also have
        // gone by the time it closes.
        if (m_context.runDialog &&
            m_context.runDialog(this, QStringLiteral("CDialogImportAscii"), QStringLiteral("Import ASCII"), m_route) == 1 &&
            !RouteGone())
            Changed();
        return;
    }
    for (const PlannerFileKind& kind : kPlannerFiles) {
        if (kind.importId != id)
            continue;
        const QString path = ChooseProjectFile(this, false, QString::fromLatin1(kind.extension), QString::fromLatin1(kind.filter));
        if (path.isEmpty() || RouteGone())
            return;
        // The file is read into a fresh route first: one that cannot be read leaves the route as
        // it was.
        CRoute read;
        SReadRefusals refusals;
        int result = -1;
        if (id == ID_IMPORT_GPX)
            result = CFileGpx().Load(path, &read, &refusals);
        else if (id == ID_IMPORT_QGC)
            result = CFileQGC::ReadRoute(path, &read, &refusals);
        else
            result = CFileNmea::ReadRoute(path, &read, &refusals);
        // A file that reads without error but yields no waypoint counts as a failure too;
        // otherwise it would empty the route.
        if (result != 0 || read.GetCount() == 0) {
            const QString text = QStringLiteral("Nothing was read from [%1]: %2.").arg(path, refusals.NothingRead());
            WriteLogText(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), QStringLiteral("[Route] ") + text);
            QMessageBox::warning(this, windowTitle(), text + QStringLiteral("\n\nThe route was left as it was."));
            return;
        }
        m_route->RemoveAll();
        // Clones go into the route, because read is a local that ends with this method.
        for (const CWaypoint* p : read.Elements())
            m_route->AddRenamingDuplicate(p->Clone());
        Changed();
        // Records left out are told where the surveyor looks, not only in the log: those refused
        // and those read but passed over (mission items that name no place).
        const int refused = refusals.Total();
        const int passed = refusals.PassedTotal();
        if (refused > 0 || passed > 0) {
            QStringList told;
            if (refused > 0)
                told << refusals.Summary();
            if (passed > 0)
                told << refusals.PassedSummary();
            const QString text = QStringLiteral("%1 waypoint(s) read from [%2]; %3.")
                                     .arg(read.GetCount())
                                     .arg(path, told.join(QStringLiteral("; ")));
            // The closing sentence names just the kinds that occurred. The severity depends on
            // refusals alone: 2 refused and 3 passed over give a warning, 0 refused and 3 passed
            // over a plain information.
            const QString tail = refused == 0 ? QStringLiteral("The records passed over were left out of the route.")
                                 : passed == 0
                                     ? QStringLiteral("The refused records were left out of the route.")
                                     : QStringLiteral("The refused records and those passed over were left out of the route.");
            WriteLogText(GetTimeSeconds(), refused > 0 ? LOG_WARNING : LOG_INFO, QStringLiteral("General"),
                         QStringLiteral("[Route] ") + text);
            if (refused > 0)
                QMessageBox::warning(this, windowTitle(), text + QStringLiteral("\n\n") + tail);
            else
                QMessageBox::information(this, windowTitle(), text + QStringLiteral("\n\n") + tail);
        }
        return;
    }
}

// Right-clicking below the last row opens nothing. Moving and showing on the map need a single
// point, so with several rows selected the menu offers removal, Undo and Redo.
void CDialogRoutePlanner::OnContextMenu(const QPoint& at)
{
    if (!m_list->indexAt(at).isValid())
        return;
    QMenu menu(this);
    // Unlike AddItem this neither connects the action nor stores it in m_actions: the menu is
    // destroyed on return, and m_actions would keep a dangling pointer. The chosen id is read from
    // the result of exec instead, which is null if the menu was dismissed.
    const auto add = [&menu](const char* text, int id) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setData(id);
        return a;
    };
    if (SelectedRows().size() == 1) {
        add("Show on map", ID_SHOW_ON_MAP);
        menu.addSeparator();
        add("Move Up", ID_MOVE_UP);
        add("Move Down", ID_MOVE_DOWN);
        menu.addSeparator();
        add("Move To Head", ID_MOVE_TO_HEAD);
        add("Move To Tail", ID_MOVE_TO_TAIL);
        menu.addSeparator();
        add("&Remove Waypoint...", ID_REMOVE);
        menu.addSeparator();
        add("Remove A&ll Waypoints...", ID_CLEAR_ROUTE);
        menu.addSeparator();
        add("Re&fresh", ID_REFRESH);
    } else {
        add("&Remove Waypoints...", ID_REMOVE);
    }
    menu.addSeparator();
    add("Undo", ID_UNDO)->setEnabled(m_history->CanUndo());
    add("Redo", ID_REDO)->setEnabled(m_history->CanRedo());
    if (QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(at)))
        OnCommand(chosen->data().toInt());
}

// Called by the timer after the user changed the selection. The flag is lowered before the work,
// so a change that arrives meanwhile is handled on the next tick.
void CDialogRoutePlanner::ShowSelection()
{
    m_selectionChanged = false;
    if (RouteGone() || !ProjectDialogHooks().centerOnGeo)
        return;
    m_route->SetSelected(nullptr);
    // The map is centred on the selected points in turn and ends up at the lowest selected row;
    // the redraw comes once, after all of them are marked.
    for (int row : SelectedRows())
        if (CWaypoint* p = PointOf(row)) {
            ProjectDialogHooks().centerOnGeo(p->latitude, p->longitude);
            p->selected = true;
        }
    RedrawPlannerMap(kRedrawMap);
}

// Uploads in two steps: checks and a switch to the autopilot tab now, the handover to the plug-in
// a second later. Routes from 2 up to and including kMaxTransferPoints points are accepted.
void CDialogRoutePlanner::OnTransferRoute()
{
    if (RouteGone())
        return;
    const int count = m_route->GetCount();
    if (count < 2) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to transfer route, the route needs at least two waypoints!"));
        return;
    }
    if (count > kMaxTransferPoints) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to transfer route, the route exceeds the maximum of 500 waypoints!"));
        return;
    }
    // The last autopilot of the device list takes the route.
    const auto target = [this]() -> CPlugin* {
        const CDeviceConfig* last = nullptr;
        if (m_context.devices)
            for (const CDeviceConfig* d : *m_context.devices)
                if (d && (d->typeMask & PLUGIN_TYPE_AUTOPILOT))
                    last = d;
        return last ? last->plugin : nullptr;
    };
    if (!target()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to transfer route, you have to load an autopilot plugin first!"));
        return;
    }
    AppServices().NotifyMainFrame(kShowLogTab, kAutoPilotTab);
    // Blocks a second click while an upload is under way. The failure paths below enable the
    // button again; after a successful handover OnRouteSent does.
    m_transfer->setEnabled(false);
    // The user sees the autopilot tab for a second before the upload starts; the window stays
    // responsive meanwhile. The plug-in is looked up again then: the device list may have changed.
    QTimer::singleShot(1000, this, [this, target] {
        CPlugin* plugin = target();
        if (!plugin || RouteGone()) {
            m_transfer->setEnabled(true);
            return;
        }
        // The copy belongs to the plug-in once it took it; a plug-in still busy with an earlier
        // route (or one without events) leaves it here.
        CRoute* copy = m_route->Clone();
        // Only 0 means that the plug-in took the copy, which must not be touched here afterwards.
        // Any other result leaves it with this window, which deletes it.
        if (plugin->Event(128, copy) != 0) {
            delete copy;
            m_transfer->setEnabled(true);
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Failed to transfer route, the autopilot plugin did not take it."));
        }
    });
}

// Completes the transfer begun in OnTransferRoute and enables its button again. A notice still
// open from an earlier upload is replaced, so there is at most one.
void CDialogRoutePlanner::OnRouteSent()
{
    // Told without waiting: the planner stays usable while the box is open.
    if (m_sentBox)
        delete m_sentBox.data();
    m_sentBox = new QMessageBox(QMessageBox::Information, windowTitle(),
                                QStringLiteral("The active route has been sent to the autopilot!\nPlease select the "
                                               "'AutoPilot' tab in the activity view for details."),
                                QMessageBox::Ok, this);
    // The box frees itself when the user closes it, since no code waits for its result.
    m_sentBox->setAttribute(Qt::WA_DeleteOnClose);
    m_sentBox->setModal(false);
    m_sentBox->show();
    m_transfer->setEnabled(true);
}

void CDialogRoutePlanner::OnShowAutopilotLog()
{
    // Starts as the bare temporary folder and gets a file name only if a matching device is found.
    // Otherwise it still names a folder, isFile is false, and the same notice appears as for a
    // missing log.
    QString path = AppendBackslash(GetTempFolder());
    if (m_context.devices)
        for (const CDeviceConfig* d : *m_context.devices)
            if (d && (d->typeMask & PLUGIN_TYPE_AUTOPILOT) && d->pluginName.contains(QLatin1String("Dynautics"))) {
                path += QStringLiteral("DynauticsAutopilot.log");
                break;
            }
    if (!QFileInfo(path).isFile()) {
        QMessageBox::information(
            this, windowTitle(),
            QStringLiteral("Could not find the logfile for the selected autopilot plugin or no plugin loaded."));
        return;
    }
    if (m_context.showTextFile)
        m_context.showTextFile(path);
    else
        OpenInNotepad(path);
}

void CDialogRoutePlanner::showEvent(QShowEvent* event)
{
    // The base class goes first; the viewport has its laid-out width only when the window is
    // shown, which is why the columns are not sized in the constructor.
    QDialog::showEvent(event);
    if (m_columnsSized)
        return;
    // Shares of the list's width less a scroll bar, set once when the window first shows.
    m_columnsSized = true;
    const double usable = m_list->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The shares add up to 1: a usable width of 700 gives 105, 140, 140, 105, 105 and 105. Leaving
    // out the scroll bar's width keeps a long route from needing a horizontal scroll bar as well.
    const double widths[] = {0.15, 0.20, 0.20, 0.15, 0.15, 0.15};
    for (int i = 0; i < 6; ++i)
        m_list->setColumnWidth(i, static_cast<int>(usable * widths[i]));
}

// Takes the selection marks off the route, if it still exists, and redraws so that they leave the
// map too. The placement is saved under the key that the constructor restores from.
void CDialogRoutePlanner::closeEvent(QCloseEvent* event)
{
    m_timer->stop();
    if (!RouteGone())
        m_route->SetSelected(nullptr);
    RedrawPlannerMap(kRedrawMapData);
    SaveWindowPlacement(this, QStringLiteral("RoutePlanner"));
    // A window, not a question: closing is not a rejection (which would close it again).
    event->accept();
}

void CDialogRoutePlanner::keyPressEvent(QKeyEvent* event)
{
    // Delete, F5, Ctrl+Z and Ctrl+Y before the dialog's own keys.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // 0 stands for no command: Z or Y without Ctrl and all other keys go on to QDialog, which
    // handles Escape. Keys that the focused control uses itself do not get this far.
    int id = 0;
    switch (event->key()) {
    case Qt::Key_Delete: id = ID_REMOVE; break;
    case Qt::Key_F5: id = ID_REFRESH; break;
    case Qt::Key_Z: id = ctrl ? ID_UNDO : 0; break;
    case Qt::Key_Y: id = ctrl ? ID_REDO : 0; break;
    default: break;
    }
    if (id) {
        OnCommand(id);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Going through close lets closeEvent stop the timer, clear the marks and save the placement, so
// Escape does the same work.
void CDialogRoutePlanner::reject()
{
    // Escape closes the window as its close box does.
    close();
}
