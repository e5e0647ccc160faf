/*
 * Shows the boundaries of a CAreas list in a table and lets the user edit, add, activate, delete,
 * toggle, import and export them. Toolbar, context menu, keys and double clicks lead to one
 * command id that OnCommand carries out on the live list. A command that changes the list clones
 * it first, makes the change and hands both states to the history as one step. Fill then rebuilds
 * the table, whose rows find their areas through keys held in m_rowObjects. Selecting rows marks
 * an area in the list and asks for a map redraw, which a timer carries out.
 */
#include "project/ui/DialogBounds.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cfloat>

#include "foundation/HelperFiles.h"
#include "foundation/ui/ManagerTable.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogImages.h"
#include "project/Areas.h"
#include "project/BoundaryFile.h"
#include "project/UndoRedo.h"
#include "project/ui/ProjectDialogHooks.h"
#include "project/ui/ProjectHelpLink.h"

namespace {

// The order of the columns is also the order of the texts array in Fill. The fractions add up to
// 1.
const ManagerTableColumn kBoundsColumns[] = {
    {"Name", 0.6, Qt::AlignLeft | Qt::AlignVCenter},
    {"Activated", 0.1, Qt::AlignCenter},
    {"Elevations", 0.1, Qt::AlignCenter},
    {"Shoreline", 0.1, Qt::AlignCenter},
    {"Vertices", 0.1, Qt::AlignRight | Qt::AlignVCenter},
};

// The ids are those OnCommand switches on. UpdateCommands looks up an action for each of them and
// uses it untested, so a button removed here has to go there as well.
const ManagerToolButton kBoundsButtons[] = {
    {CDialogBounds::ID_EDIT, "Edit the selected boundary", "Edit", QStyle::SP_FileDialogDetailedView, false},
    {CDialogBounds::ID_ADD, "Add a new boundary", "Add", QStyle::SP_FileDialogNewFolder, false},
    {CDialogBounds::ID_ACTIVATE, "Set boundary as active", "Activate", QStyle::SP_DialogYesButton, false},
    {CDialogBounds::ID_DELETE, "Delete the selected boundaries", "Delete", QStyle::SP_TrashIcon, true},
    {CDialogBounds::ID_SELECT_ALL, "Select All Items", "Select", QStyle::SP_DialogApplyButton, false},
    {CDialogBounds::ID_TOGGLE, "Toggle the selected  boundaries visibility", "Toggle", QStyle::SP_DialogResetButton, true},
    {CDialogBounds::ID_UNDO, "Undo", "Undo", QStyle::SP_ArrowBack, false},
    {CDialogBounds::ID_REDO, "Redo", "Redo", QStyle::SP_ArrowForward, true},
    {CDialogBounds::ID_IMPORT, "Import area from a WGS84 file", "Import", QStyle::SP_DialogOpenButton, false},
    {CDialogBounds::ID_EXPORT, "Export selected boundary as WGS84 file", "Export", QStyle::SP_DialogSaveButton, false},
};

const QString kBoundsFilter = QStringLiteral("WGS84 boundary files (*.b84)|*.b84||");

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

CDialogBounds::CDialogBounds(CAreas* areas, CCfg* cfg, QWidget* parent)
    : QDialog(parent), m_areas(areas), m_cfg(cfg), m_history(std::make_unique<CUndoRedo>())
{
    setObjectName(QStringLiteral("CDialogBounds"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Boundary Manager"));
    resize(860, 460);
    auto* top = new QVBoxLayout(this);

    m_toolBar = NewManagerToolBar(this, QStringLiteral("1195"), kBoundsButtons, [this](int id) { OnCommand(id); });
    top->addWidget(m_toolBar);

    m_list = new QTableWidget(0, static_cast<int>(std::size(kBoundsColumns)));
    m_list->setObjectName(QString::number(IDC_LIST));
    SetUpManagerTable(m_list, kBoundsColumns);
    SetManagerColumnWidths(m_list, kBoundsColumns, 820);
    top->addWidget(m_list, 1);

    auto* note = new QLabel(QStringLiteral(
        "Use the Boundary Manager to quickly perform actions on one or multiple boundaries(shorelines). Use to quickly "
        "delete multiple boundaries or to toggle visibility. You can also select which boundary is activated for "
        "editing in the map display."));
    note->setWordWrap(true);
    top->addWidget(note);
    top->addLayout(NewManagerButtonRow(this, NewProjectHelpLink(
        this, QStringLiteral("Click here for detailed documentation on how to use boundaries (shorelines)."),
        QStringLiteral("shoreline-data")), DialogButtonImage(351), DialogButtonImage(350)));

    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { OnItemChanged(item); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnCommand(ID_EDIT); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnContextMenu(at); });

    // Fill ends in UpdateCommands, which needs the toolbar, the table and the history, so it comes
    // after all three exist.
    Fill();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_redrawPending)
            return;
        // Selection changes that follow each other within one 100 ms tick cost a single redraw.
        // The flag is cleared first so that a request raised during the redraw is kept for the
        // next tick.
        m_redrawPending = false;
        RedrawMapView();
    });
    m_timer->start(100);
}

CDialogBounds::~CDialogBounds()
{
    // The timer is a child of the dialog and is deleted by the base class, after the members its
    // handler uses are gone.
    m_timer->stop();
}

QAction* CDialogBounds::Action(int id) const
{
    return ManagerToolBarAction(m_toolBar, id);
}

bool CDialogBounds::CanUndo() const
{
    return m_history->CanUndo();
}

// The item in column 0 carries a key, not a pointer, and m_rowObjects turns it back into the area.
// Callers have to expect null, as for a row without an item.
CArea* CDialogBounds::AreaOf(int row) const
{
    const QTableWidgetItem* item = m_list->item(row, 0);
    return item ? m_rowObjects.At(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

std::vector<int> CDialogBounds::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order; MarkRow relies on the sorting to get the topmost
    // row from front().
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Picks the one row that stands for the selection. With rows 2, 5 and 7 selected, current row 5
// gives 5, while current row 3 is not among them and gives 2. No selection gives -1.
int CDialogBounds::MarkRow() const
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return -1;
    const int current = m_list->currentRow();
    return std::find(rows.begin(), rows.end(), current) != rows.end() ? current : rows.front();
}

// Adds to the selection without clearing it and is used after Fill, which drops it. Rows beyond
// the end are skipped, as the table may have shrunk: row 4 of a table with 4 rows is left out.
// Negative rows are not tested for.
void CDialogBounds::SelectRows(const std::vector<int>& rows)
{
    for (int row : rows) {
        if (row >= m_list->rowCount())
            continue;
        m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without replacing the rows selected so far.
        m_list->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
    }
}

void CDialogBounds::Fill()
{
    // Emptying and filling the table sends selection and item signals. The flag keeps
    // OnSelectionChanged and OnItemChanged from taking them for actions of the user and writing to
    // the areas.
    m_filling = true;
    m_rowObjects.Clear();
    m_list->clearContents();
    m_list->setRowCount(0);
    if (m_areas) {
        const auto& all = m_areas->Elements();
        m_list->setRowCount(static_cast<int>(all.size()));
        int row = 0;
        for (CArea* a : all) {
            const QString texts[] = {a->name, YesNo(a->active), YesNo(a->hasValues), YesNo(a->isShoreLine),
                                     QString::asprintf("%ld", static_cast<long>(a->GetVertexCount()))};
            for (int c = 0; c < m_list->columnCount(); ++c) {
                auto* item = new QTableWidgetItem(texts[c]);
                item->setTextAlignment(kBoundsColumns[c].alignment);
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                if (c == 0) {
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(a->visible ? Qt::Checked : Qt::Unchecked);
                    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<quintptr>(m_rowObjects.Add(a))));
                }
                m_list->setItem(row, c, item);
            }
            ++row;
        }
    }
    m_filling = false;
    // The selection handler was muted above, so the buttons have to be brought up to date here.
    UpdateCommands();
}

// This only greys out buttons. Keys and double clicks reach OnCommand without passing them, so the
// commands test the selection again.
void CDialogBounds::UpdateCommands()
{
    const size_t selected = SelectedRows().size();
    Action(ID_EDIT)->setEnabled(selected == 1);
    Action(ID_ADD)->setEnabled(true);
    Action(ID_ACTIVATE)->setEnabled(selected == 1);
    Action(ID_DELETE)->setEnabled(selected >= 1);
    Action(ID_SELECT_ALL)->setEnabled(true);
    Action(ID_TOGGLE)->setEnabled(selected >= 1);
    Action(ID_UNDO)->setEnabled(m_history->CanUndo());
    Action(ID_REDO)->setEnabled(m_history->CanRedo());
    Action(ID_EXPORT)->setEnabled(selected == 1);
    Action(ID_IMPORT)->setEnabled(true);
}

// Has to run after the change, because m_areas is recorded as the new state. A fresh step id per
// call makes each command a step of its own; the caller keeps and deletes before.
void CDialogBounds::Record(const CAreas* before)
{
    m_history->RecordAreas(CUndoRedo::NewStepId(), before, m_areas);
}

void CDialogBounds::OnSelectionChanged()
{
    if (m_filling || !m_areas)
        return;
    const std::vector<int> rows = SelectedRows();
    const int mark = MarkRow();
    m_areas->SetSelected(mark >= 0 ? AreaOf(mark) : nullptr);
    m_redrawPending = true;
    UpdateCommands();
    if (!ProjectDialogHooks().zoomToExtent)
        return;
    // The extent that remains is the one of the last selected boundary with a vertex.
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    bool any = false;
    for (int row : rows)
        if (const CArea* a = AreaOf(row)) {
            a->GetBounds(minX, minY, maxX, maxY, true);
            any = true;
        }
    // The extent starts inside out, with minimum above maximum. It stays so when no selected
    // boundary has a vertex, and then the map is not zoomed.
    if (any && minX <= maxX && minY <= maxY) {
        ProjectDialogHooks().zoomToExtent(minX, minY, maxX, maxY);
        if (ProjectDialogHooks().mapView)
            ProjectDialogHooks().mapView(1124);
    }
}

void CDialogBounds::OnItemChanged(QTableWidgetItem* item)
{
    if (m_filling || !item || item->column() != 0)
        return;
    CArea* a = AreaOf(item->row());
    if (!a)
        return;
    // The check box shows the visibility; no undo step.
    a->visible = item->checkState() == Qt::Checked;
    RedrawMapView();
}

void CDialogBounds::OnContextMenu(const QPoint& at)
{
    if (!m_list->indexAt(at).isValid())
        return;
    QMenu menu(this);
    const auto add = [&menu](const char* text, int id) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setData(id);
        return a;
    };
    if (SelectedRows().size() == 1) {
        menu.setDefaultAction(add("&Edit Boundary...", ID_EDIT));
        add("&Add Boundary...", ID_ADD);
        add("&Remove Boundary...", ID_DELETE);
        menu.addSeparator();
        add("Toggle Visibility", ID_TOGGLE);
        menu.addSeparator();
        add("Export as WGS84...", ID_EXPORT);
    } else {
        add("&Remove Boundaries...", ID_DELETE);
        menu.addSeparator();
        add("Toggle Visibility", ID_TOGGLE);
    }
    // The entries carry their command id as data, so the choice runs through OnCommand like a
    // button. Closing the menu without a choice gives null.
    if (QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(at)))
        OnCommand(chosen->data().toInt());
}

// Keys with a command stop here; otherwise Enter could press a default button of the dialog. A, Z
// and Y without Ctrl leave id at 0 and go on to QDialog, as does Escape, which ends in reject. A
// command id therefore must not be 0.
void CDialogBounds::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int id = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: id = ID_EDIT; break;
    case Qt::Key_Insert: id = ID_ADD; break;
    case Qt::Key_Delete: id = ID_DELETE; break;
    case Qt::Key_F5: id = ID_REFRESH; break;
    case Qt::Key_A: id = ctrl ? ID_SELECT_ALL : 0; break;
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

void CDialogBounds::Export()
{
    const int mark = SelectedRows().size() == 1 ? MarkRow() : -1;
    const CArea* area = mark >= 0 ? AreaOf(mark) : nullptr;
    if (!area || !m_cfg)
        return;
    const QString path = ChooseProjectFile(this, true, QStringLiteral("b84"), kBoundsFilter);
    if (path.isEmpty())
        return;
    const int rc = WriteWgs84BoundaryFile(path, *area, m_cfg);
    // The writer returns 0 for success and -1 when the file cannot be opened; other values are
    // reported as a failed conversion.
    if (rc == -1) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to open outputfile, make sure the path is correct and the file is "
                                            "not write-protected."));
        return;
    }
    if (rc != 0) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The boundary could not be converted to WGS84; nothing has been exported."));
        return;
    }
    OpenInNotepad(path);
    QMessageBox::information(this, windowTitle(), QStringLiteral("Data has been exported successfuly"));
}

void CDialogBounds::Import()
{
    if (!m_cfg || !m_areas)
        return;
    const QString path = ChooseProjectFile(this, false, QStringLiteral("b84"), kBoundsFilter);
    if (path.isEmpty())
        return;
    std::vector<std::pair<double, double>> pairs;
    int refused = 0;
    // The file is read before the list is touched, so a file that cannot be opened leaves neither
    // a new boundary nor an undo step.
    if (ReadWgs84BoundaryFile(path, pairs, &refused) != 0) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to open input file, please check filename and make sure it is "
                                            "accessible."));
        return;
    }
    std::unique_ptr<CAreas> before(m_areas->Clone());
    CArea* area = m_areas->AddNew();
    if (!area)
        return;
    const int failed = AppendWgs84Vertices(*area, pairs, m_cfg);
    Record(before.get());
    RedrawMapView();
    RefreshProjectTree();
    Fill();
    // Lines and positions left out do not stop the import. They are counted and reported in one
    // message once the new boundary is in the table.
    QStringList told;
    if (refused > 0)
        told << QStringLiteral("%1 lines of [%2] are not a latitude and a longitude (decimal degrees, within 90 and "
                               "180) and were left out.")
                    .arg(refused)
                    .arg(QDir::toNativeSeparators(path));
    if (failed > 0)
        told << QStringLiteral("%1 positions could not be converted to the map system and were left out.").arg(failed);
    if (!told.isEmpty())
        QMessageBox::warning(this, windowTitle(), told.join(QStringLiteral("\n")));
}

void CDialogBounds::OnCommand(int id)
{
    if (!m_areas)
        return;
    const std::vector<int> rows = SelectedRows();
    switch (id) {
    case ID_EDIT: {
        CArea* a = rows.size() == 1 ? AreaOf(MarkRow()) : nullptr;
        if (!a)
            return;
        // The editor works on the live area, so the copy has to be taken before it opens. Only a
        // result of 1 is recorded as a step.
        std::unique_ptr<CAreas> before(m_areas->Clone());
        const auto& edit = ProjectDialogHooks().editBoundary;
        if (!edit || edit(this, a) != 1)
            return;
        Record(before.get());
        Fill();
        RedrawMapView();
        RefreshProjectTree();
        return;
    }
    case ID_ADD: {
        std::unique_ptr<CAreas> before(m_areas->Clone());
        // The area joins the live list before the editor opens. Any result but 1 takes it out
        // again and records nothing.
        CArea* a = m_areas->AddNew();
        if (!a)
            return;
        const auto& edit = ProjectDialogHooks().editBoundary;
        if (!edit || edit(this, a) != 1) {
            m_areas->Remove(a);
            return;
        }
        Record(before.get());
        RedrawMapView();
        RefreshProjectTree();
        Fill();
        return;
    }
    case ID_ACTIVATE: {
        const int mark = rows.size() == 1 ? MarkRow() : -1;
        CArea* a = mark >= 0 ? AreaOf(mark) : nullptr;
        if (!a)
            return;
        std::unique_ptr<CAreas> before(m_areas->Clone());
        m_areas->SetActive(a);
        Record(before.get());
        Fill();
        RefreshProjectTree();
        // Fill dropped the selection. Selecting the row again also triggers OnSelectionChanged,
        // which requests the map redraw this case does not make itself.
        SelectRows({mark});
        return;
    }
    case ID_DELETE: {
        if (rows.empty())
            return;
        // Held by their lifetime across the question.
        std::vector<CLifetimeWatch<CArea>> held;
        for (int row : rows)
            if (CArea* a = AreaOf(row))
                held.emplace_back(a);
        std::vector<CArea*> doomed;
        if (QMessageBox::question(this, windowTitle(),
                                  QStringLiteral("Are you sure you want to remove the selected boundary from the project ?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // Areas that ceased to exist while the question was open are passed over. The rows are not
        // looked up again, since the table may have been refilled meanwhile.
        for (const auto& h : held)
            if (CArea* a = h.Get())
                doomed.push_back(a);
        std::unique_ptr<CAreas> before(m_areas->Clone());
        m_areas->SetSelected(nullptr);
        for (CArea* a : doomed)
            m_areas->Remove(a);
        Record(before.get());
        Fill();
        RedrawMapView();
        RefreshProjectTree();
        return;
    }
    case ID_TOGGLE: {
        if (rows.empty())
            return;
        std::unique_ptr<CAreas> before(m_areas->Clone());
        // Each area flips on its own: one visible and one hidden area swap states. The single
        // Record below makes the whole selection one undo step.
        for (int row : rows)
            if (CArea* a = AreaOf(row))
                a->visible = !a->visible;
        Record(before.get());
        Fill();
        RedrawMapView();
        RefreshProjectTree();
        SelectRows(rows);
        return;
    }
    case ID_SELECT_ALL:
        m_list->setFocus();
        // When every row is already selected the command clears the selection instead, so
        // repeating it switches between all and none.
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
        // Ctrl+Z and Ctrl+Y arrive here even with an empty history; done is then false and the
        // table stays as it is.
        const bool done = id == ID_UNDO ? m_history->CanUndo() && m_history->Undo()
                                        : m_history->CanRedo() && m_history->Redo();
        // Override cursors stack, so this has to run before the early return or the wait cursor
        // would remain.
        QApplication::restoreOverrideCursor();
        if (!done)
            return;
        Fill();
        RefreshProjectTree();
        RedrawMapView();
        return;
    }
    case ID_REFRESH: Fill(); return;
    case ID_EXPORT: Export(); return;
    case ID_IMPORT: Import(); return;
    default: return;
    }
}

// The selected mark lives in the areas, not in the dialog, and would outlast it. The redraw is
// made directly rather than left to the timer, which ends with the dialog.
void CDialogBounds::accept()
{
    if (m_areas)
        m_areas->SetSelected(nullptr);
    RedrawMapView();
    QDialog::accept();
}

// Closing this way takes nothing back: the commands have already changed the live list, and only
// the selected mark is cleared.
void CDialogBounds::reject()
{
    if (m_areas)
        m_areas->SetSelected(nullptr);
    RedrawMapView();
    QDialog::reject();
}
