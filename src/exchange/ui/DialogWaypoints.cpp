/*
 * Shows the project's waypoints as table rows and turns button, menu, key and double-click input
 * into changes of the waypoint list. These inputs meet in OnCommand, which for an edit clones the
 * list, makes the change and gives the clone to the undo history; Fill then rebuilds the table
 * from the list. A row finds its waypoint through a key stored in its first cell, which WaypointOf
 * resolves. While Fill works, m_filling silences the table's signal handlers. Selection changes
 * only set a flag, which a timer turns into one update of the map.
 */
#include "exchange/ui/DialogWaypoints.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "exchange/ui/DialogWaypoint.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "foundation/ui/ManagerTable.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogImages.h"
#include "project/UndoRedo.h"
#include "project/Waypoints.h"
#include "project/ui/ProjectDialogHooks.h"
#include "project/ui/ProjectHelpLink.h"

namespace {

// The order is that of the texts array in Fill, which writes the cells by column index. The size
// of this table sets the column count, so a column added here needs a text there, or Fill reads
// past its array.
const ManagerTableColumn kWaypointColumns[] = {
    {"Waypoint Name", 0.2, Qt::AlignLeft | Qt::AlignVCenter},
    {"Easting", 0.2, Qt::AlignRight | Qt::AlignVCenter},
    {"Northing", 0.2, Qt::AlignRight | Qt::AlignVCenter},
    {"Longitude", 0.2, Qt::AlignRight | Qt::AlignVCenter},
    {"Latitude", 0.2, Qt::AlignRight | Qt::AlignVCenter},
};

// The ids are those OnCommand switches on. UpdateCommands uses the action of each of them without
// a null check, so an entry taken out here has to go there too.
const ManagerToolButton kWaypointsButtons[] = {
    {CDialogWaypoints::ID_EDIT, "Edit the selected waypoint", "Edit\nWaypoint", QStyle::SP_FileDialogDetailedView,
     false},
    {CDialogWaypoints::ID_ADD, "Add a new waypoint", "Add\nWaypoint", QStyle::SP_FileDialogNewFolder, false},
    {CDialogWaypoints::ID_REMOVE, "Remove the selected waypoint(s)", "Remove\nWaypoint", QStyle::SP_TrashIcon, true},
    {CDialogWaypoints::ID_TOGGLE, "Toggle visibility of the selected waypoint(s)", "Toggle\nVisibility",
     QStyle::SP_DialogResetButton, true},
    {CDialogWaypoints::ID_UNDO, "Undo", "Undo", QStyle::SP_ArrowBack, false},
    {CDialogWaypoints::ID_REDO, "Redo", "Redo", QStyle::SP_ArrowForward, true},
    {CDialogWaypoints::ID_SELECT_ALL, "Select All Items", "Select\nAll", QStyle::SP_DialogApplyButton, false},
};

} // namespace

// Toolbar, table and history have to exist before Fill runs, because Fill ends in UpdateCommands,
// which reads all three.
CDialogWaypoints::CDialogWaypoints(CWaypoints* waypoints, CCfg* cfg, CConfiguration* configuration, QWidget* parent)
    : QDialog(parent), m_waypoints(waypoints), m_cfg(cfg), m_configuration(configuration),
      m_history(std::make_unique<CUndoRedo>())
{
    setObjectName(QStringLiteral("CDialogWaypoints"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Waypoint Manager"));
    resize(700, 480);
    auto* top = new QVBoxLayout(this);
    m_toolBar = NewManagerToolBar(this, QStringLiteral("1191"), kWaypointsButtons, [this](int id) { OnCommand(id); });
    top->addWidget(m_toolBar);

    m_list = new QTableWidget(0, static_cast<int>(std::size(kWaypointColumns)));
    m_list->setObjectName(QString::number(IDC_LIST));
    SetUpManagerTable(m_list, kWaypointColumns);
    SetManagerColumnWidths(m_list, kWaypointColumns, 660);
    top->addWidget(m_list, 1);

    auto* note = new QLabel(QStringLiteral(
        "Use the waypoint editor to modify or remove multiple waypoints add once, or to toggle visibility of multiple "
        "waypoints. It can also be used to add new waypoints."));
    note->setWordWrap(true);
    top->addWidget(note);
    top->addLayout(NewManagerButtonRow(this, NewProjectHelpLink(
        this, QStringLiteral("Click here for detailed documentation on how waypoints can be used in Bathovista."),
        QStringLiteral("adding-waypoints")), DialogButtonImage(351), DialogButtonImage(350)));

    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { OnItemChanged(item); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        // Emptying the table in Fill drops the selection. That is not the user's choice, so it
        // must not schedule a map update.
        if (m_filling)
            return;
        m_selectionPending = true;
        UpdateCommands();
    });
    // The clicked cell is ignored: the command works on the selection, which the click has already
    // set.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnCommand(ID_EDIT); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnContextMenu(at); });

    Fill();
    m_timer = new QTimer(this);
    // However many selection changes fall between two ticks, the map moves once: running down ten
    // rows within 100 ms gives a single ShowSelection.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_selectionPending)
            ShowSelection();
    });
    m_timer->start(100);
}

CDialogWaypoints::~CDialogWaypoints()
{
    // The timer is a child object and is deleted only by the QObject base, after members such as
    // m_rowObjects that its handler reads are gone.
    m_timer->stop();
}

// Both accept and reject end here, so this clean-up also serves the Escape key.
void CDialogWaypoints::done(int result)
{
    // OK and Cancel alike keep every change; the marks on the map go.
    m_timer->stop();
    m_selectionPending = false;
    if (m_waypoints)
        m_waypoints->SetSelected(nullptr);
    // The redraw follows the clearing of the marks, so that the map is drawn without them.
    RedrawMapView();
    QDialog::done(result);
}

QAction* CDialogWaypoints::Action(int id) const
{
    return ManagerToolBarAction(m_toolBar, id);
}

// Null for a row that has no item, such as the -1 MarkRow returns for an empty selection; callers
// test the result. Only column 0 carries the key.
CWaypoint* CDialogWaypoints::WaypointOf(int row) const
{
    const QTableWidgetItem* item = m_list->item(row, 0);
    return item ? m_rowObjects.At(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

std::vector<int> CDialogWaypoints::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt gives the selected rows in no promised order. Sorting makes front() the topmost row and
    // lets ShowSelection end on the lowest one.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The row a single edit applies to: the current row if it is selected, else the topmost selected
// one. With rows 2 and 5 selected, a current row 5 gives 5, while a current row 7 gives 2.
int CDialogWaypoints::MarkRow() const
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return -1;
    const int current = m_list->currentRow();
    return std::find(rows.begin(), rows.end(), current) != rows.end() ? current : rows.front();
}

// Rebuilds all rows from the waypoint list. Selection and row keys do not survive it, so a caller
// that wants the selection back must restore it, as ID_TOGGLE does.
void CDialogWaypoints::Fill()
{
    if (!m_waypoints || !m_cfg || !m_configuration) {
        UpdateCommands();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Set before the first change to the table and cleared after the last one; otherwise the ticks
    // written below would come back through OnItemChanged as if the user had made them.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    // The keys go together with the rows that hold them, so no row is left with a key from an
    // earlier fill.
    m_rowObjects.Clear();
    m_list->clearContents();
    m_list->setRowCount(0);
    CUnitsSettings units;
    m_configuration->GetUnits(units);
    const auto& all = m_waypoints->Elements();
    m_list->setRowCount(static_cast<int>(all.size()));
    int row = 0;
    for (CWaypoint* w : all) {
        double northing = 0.0, easting = 0.0;
        // The grid position is computed anew at each fill and is not kept in the waypoint, so it
        // follows the current map system.
        m_cfg->WGS84ToMap(w->latitude, w->longitude, northing, easting);
        QString lon, lat;
        FormatLongitude(w->longitude, units.displayFormat, lon);
        FormatLatitude(w->latitude, units.displayFormat, lat);
        const QString texts[] = {w->name, QString::asprintf("%.3lf", easting), QString::asprintf("%.3lf", northing), lon,
                                 lat};
        for (int col = 0; col < m_list->columnCount(); ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            // Without the editable flag a double-click opens the waypoint editor instead of a text
            // field in the cell.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            if (col == 0) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(w->visible ? Qt::Checked : Qt::Unchecked);
                item->setData(Qt::UserRole, QVariant::fromValue(static_cast<quintptr>(m_rowObjects.Add(w))));
            }
            // The table takes ownership of the item and deletes it when the row is cleared.
            m_list->setItem(row, col, item);
        }
        ++row;
    }
    m_list->setUpdatesEnabled(true);
    m_filling = false;
    // The selection handler was silent during the fill, so the buttons are brought up to date
    // here.
    UpdateCommands();
    QApplication::restoreOverrideCursor();
}

// Called after a fill and on each selection change. Undo and Redo follow the history, Remove and
// Toggle the selection, Edit and Select All the presence of rows; OnCommand checks the selection
// again itself.
void CDialogWaypoints::UpdateCommands()
{
    const bool any = !SelectedRows().empty();
    const bool rows = m_list->rowCount() > 0;
    Action(ID_EDIT)->setEnabled(rows);
    Action(ID_ADD)->setEnabled(true);
    Action(ID_REMOVE)->setEnabled(any);
    Action(ID_TOGGLE)->setEnabled(any);
    Action(ID_UNDO)->setEnabled(m_history->CanUndo());
    Action(ID_REDO)->setEnabled(m_history->CanRedo());
    Action(ID_SELECT_ALL)->setEnabled(rows);
}

void CDialogWaypoints::ShowSelection()
{
    // Cleared before the early return, or the timer would come back at every tick when there is no
    // map to centre.
    m_selectionPending = false;
    if (!m_waypoints || !ProjectDialogHooks().centerOnGeo)
        return;
    // The old marks are cleared once, then the flag is set on each waypoint directly, since
    // several can be marked together.
    m_waypoints->SetSelected(nullptr);
    for (int row : SelectedRows())
        if (CWaypoint* w = WaypointOf(row)) {
            // Each call moves the centre on, so the lowest selected row decides where the map ends
            // up.
            ProjectDialogHooks().centerOnGeo(w->latitude, w->longitude);
            w->selected = true;
        }
    if (ProjectDialogHooks().mapView)
        ProjectDialogHooks().mapView(1124);
}

void CDialogWaypoints::OnItemChanged(QTableWidgetItem* item)
{
    // The signal comes for a change to an item's data in general; the visibility box is in column
    // 0 only.
    if (m_filling || !item || item->column() != 0)
        return;
    CWaypoint* w = WaypointOf(item->row());
    if (!w)
        return;
    w->visible = item->checkState() == Qt::Checked;
    RedrawMapView();
}

void CDialogWaypoints::OnContextMenu(const QPoint& at)
{
    // A click below the last row opens no menu. The point is in viewport coordinates, which is
    // what indexAt expects and why it is mapped through the viewport for exec.
    if (!m_list->indexAt(at).isValid())
        return;
    QMenu menu(this);
    const auto add = [&menu](const char* text, int id) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setData(id);
        return a;
    };
    if (SelectedRows().size() == 1) {
        menu.setDefaultAction(add("&Edit Waypoint...", ID_EDIT));
        add("&Add Waypoint...", ID_ADD);
        add("&Remove Waypoint...", ID_REMOVE);
    } else {
        add("&Edit Waypoints...", ID_EDIT);
        add("&Remove Waypoints...", ID_REMOVE);
    }
    menu.addSeparator();
    add("&Toggle Visibility", ID_TOGGLE);
    // A menu closed without a choice gives null. The id is read while the menu, which owns the
    // action, still exists.
    if (QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(at)))
        OnCommand(chosen->data().toInt());
}

// Return is caught here because QDialog would take it as a press of the default button. An id of 0
// means the key has no command, so Z or Y without Ctrl goes on to QDialog.
void CDialogWaypoints::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int id = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: id = ID_EDIT; break;
    case Qt::Key_Insert: id = ID_ADD; break;
    case Qt::Key_Delete: id = ID_REMOVE; break;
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

bool CDialogWaypoints::EditWaypoint(CWaypoint* waypoint, int mode, CWaypoints* list)
{
    // The dialog runs its own event loop, so the selection timer of this window keeps ticking
    // while the editor is open.
    CDialogWaypoint dialog(waypoint, mode, list, m_cfg, m_configuration, this);
    return dialog.exec() == QDialog::Accepted;
}

void CDialogWaypoints::OnCommand(int id)
{
    if (!m_waypoints)
        return;
    // These row numbers hold only until the next Fill.
    const std::vector<int> rows = SelectedRows();
    // To be called after the change: before is the clone taken ahead of it, and m_waypoints by
    // then holds the new state. The table is refilled before the map and the project tree are
    // refreshed.
    const auto record = [this](const CWaypoints* before) {
        m_history->RecordWaypoints(CUndoRedo::NewStepId(), before, m_waypoints);
        Fill();
        RedrawMapView();
        RefreshProjectTree();
    };
    switch (id) {
    case ID_ADD: {
        double lat = 0.0, lon = 0.0;
        // A new waypoint starts at the vessel's position; without one nothing is added.
        if (!ProjectDialogHooks().vesselPosition || !ProjectDialogHooks().vesselPosition(lat, lon))
            return;
        // Cloned before the editor opens, because the editor itself appends to the list on OK.
        std::unique_ptr<CWaypoints> before(m_waypoints->Clone());
        // The last waypoint in the list serves as the pattern for the new one, whose name and
        // position are then replaced. An empty list gives a null pattern.
        const CWaypoint* style = m_waypoints->GetCount() > 0 ? m_waypoints->GetAt(m_waypoints->GetCount() - 1) : nullptr;
        auto waypoint = std::make_unique<CWaypoint>(style);
        waypoint->name.clear();
        waypoint->latitude = lat;
        waypoint->longitude = lon;
        // The editor appends the waypoint on OK unless its name is taken.
        if (EditWaypoint(waypoint.get(), 0, m_waypoints) && m_waypoints->Contains(waypoint.get())) {
            // The list has the waypoint now, so the unique_ptr must not delete it.
            waypoint.release();
            record(before.get());
        } else {
            Fill();
        }
        return;
    }
    case ID_EDIT: {
        if (rows.empty())
            return;
        std::unique_ptr<CWaypoints> before(m_waypoints->Clone());
        if (rows.size() == 1) {
            CWaypoint* w = WaypointOf(MarkRow());
            // No list is passed, since the waypoint is already in it and is changed in place.
            if (w && EditWaypoint(w, 0, nullptr))
                record(before.get());
            else
                Fill();
            return;
        }
        // Several waypoints are edited through a scratch waypoint in mode 1, and only its label,
        // symbol and two colours are copied, so names and positions stay as they are.
        CWaypoint style;
        if (EditWaypoint(&style, 1, nullptr)) {
            for (int row : rows)
                if (CWaypoint* w = WaypointOf(row)) {
                    w->label = style.label;
                    w->symbol = style.symbol;
                    w->textColor = style.textColor;
                    w->backColor = style.backColor;
                }
            record(before.get());
        } else {
            Fill();
        }
        return;
    }
    case ID_REMOVE: {
        if (rows.empty())
            return;
        // Held by their lifetime across the question.
        std::vector<CLifetimeWatch<CWaypoint>> held;
        for (int row : rows)
            if (CWaypoint* w = WaypointOf(row))
                held.emplace_back(w);
        std::vector<CWaypoint*> doomed;
        if (QMessageBox::question(this, windowTitle(),
                                  QStringLiteral("Are you sure you want to delete the selected waypoint(s) from the "
                                                 "waypoints list?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // A waypoint that went away while the question was open gives null and is left out.
        for (const auto& h : held)
            if (CWaypoint* w = h.Get())
                doomed.push_back(w);
        // Cloned only after the answer, so the undo step does not take in changes made while the
        // question was open.
        std::unique_ptr<CWaypoints> before(m_waypoints->Clone());
        for (CWaypoint* w : doomed)
            m_waypoints->Remove(w);
        record(before.get());
        return;
    }
    case ID_TOGGLE: {
        if (rows.empty())
            return;
        std::unique_ptr<CWaypoints> before(m_waypoints->Clone());
        for (int row : rows)
            if (CWaypoint* w = WaypointOf(row))
                w->visible = !w->visible;
        record(before.get());
        // The refill in record dropped the selection. Toggling neither adds nor removes waypoints,
        // so the old row numbers still fit and the same rows are selected again.
        for (int row : rows)
            if (row < m_list->rowCount()) {
                m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
                // NoUpdate moves the current cell without touching the selection just restored.
                m_list->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
            }
        return;
    }
    case ID_SELECT_ALL:
        m_list->setFocus();
        // Acts as a switch: with 5 of 5 rows selected it clears the selection, with 3 of 5 it
        // selects all.
        if (m_list->rowCount() > 0 && static_cast<int>(rows.size()) == m_list->rowCount()) {
            m_list->clearSelection();
        } else {
            m_list->selectAll();
            if (m_list->rowCount() == 1)
                m_list->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
        }
        UpdateCommands();
        return;
    case ID_UNDO:
    case ID_REDO: {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok =
            id == ID_UNDO ? m_history->CanUndo() && m_history->Undo() : m_history->CanRedo() && m_history->Redo();
        QApplication::restoreOverrideCursor();
        if (!ok)
            return;
        // The history changes the list behind the table, so the rows are rebuilt from it.
        Fill();
        RedrawMapView();
        RefreshProjectTree();
        return;
    }
    default: return;
    }
}
