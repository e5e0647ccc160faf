/*
 * Runs a table of the project's cross sections and the commands on them. Tool bar, context menu,
 * keys and double click meet in OnCommand, where changes to the set go through one helper that
 * clones it, applies the change, records an undo step and refills the table. Rows find their
 * section through a key into m_rowObjects, which Fill rebuilds. A timer carries selection changes
 * to the map, and m_filling keeps the table's own updates from being taken for user input.
 */
#include "processing/ui/DialogSections.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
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
#include <cfloat>

#include "foundation/ui/ManagerTable.h"
#include "canvas/ViewPort.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "foundation/ui/FailureBox.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogImages.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "processing/SectionGenerator.h"
#include "processing/ui/DialogGenerateSections.h"
#include "processing/ui/DialogPositionOffset.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Sections.h"
#include "project/UndoRedo.h"
#include "shell/dialogs/FileChooser.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// The order must match the texts array in Fill. The widths are shares of the total and add up to
// 1. Column 0 also carries the check box, the icon and the key of the row.
const ManagerTableColumn kSectionsColumns[] = {
    {"Section Name", 0.25, Qt::AlignLeft | Qt::AlignVCenter},
    {"Center-X", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Center-Y", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Length", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Azimuth", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Activated", 0.15, Qt::AlignCenter},
};

// The ids come back through OnCommand. UpdateCommands uses the action of each of these ids without
// a null test, so a button removed here must be removed there too.
const ManagerToolButton kSectionsButtons[] = {
    {CDialogSections::ID_EDIT, "Edit the selected section", "Edit\nSection", QStyle::SP_FileDialogDetailedView, false},
    {CDialogSections::ID_REMOVE, "Remove the selected section(s) from this project", "Remove\nSection",
     QStyle::SP_TrashIcon, false},
    {CDialogSections::ID_ACTIVATE, "Activate the selected section", "Activate\nSection", QStyle::SP_DialogYesButton, true},
    {CDialogSections::ID_GENERATE, "Create sections by entering distance and azimuth", "Generate\nSections",
     QStyle::SP_FileDialogNewFolder, false},
    {CDialogSections::ID_IMPORT_DXF, "Import cross sections from CAD file", "Import\nDXF", QStyle::SP_DialogOpenButton,
     false},
    {CDialogSections::ID_OFFSET, "Apply position offset", "Apply\nOffset", QStyle::SP_ArrowRight, true},
    {CDialogSections::ID_UNDO, "Undo", "Undo", QStyle::SP_ArrowBack, false},
    {CDialogSections::ID_REDO, "Redo", "Redo", QStyle::SP_ArrowForward, true},
    {CDialogSections::ID_SELECT_ALL, "Select All Items", "Select\nAll", QStyle::SP_DialogApplyButton, false},
    {CDialogSections::ID_TOGGLE, "Toggle visibility of the selected section(s)", "Toggle\nVisibility",
     QStyle::SP_DialogResetButton, false},
    {CDialogSections::ID_REVERSE, "Swap starting and ending point of the selected section(s)", "Reverse\nSection",
     QStyle::SP_BrowserReload, false},
};

// Holds the wait cursor for a scope, so an early return restores it as well. Override cursors
// stack in Qt, so each set needs its own restore.
struct SectionsWait {
    SectionsWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~SectionsWait() { QApplication::restoreOverrideCursor(); }
};

// The first two codes go to the map view slot, the third to the main frame.
constexpr unsigned kRedrawData = 1025;
constexpr unsigned kRedrawAll = 1124;
constexpr unsigned kRefreshProject = 1054;

} // namespace

// Without an application there is no set: the table stays empty and OnCommand returns at once. The
// history starts empty here, so undo reaches back no further than the opening of this dialog.
CDialogSections::CDialogSections(CSurveyApp* app, QWidget* parent)
    : QDialog(parent), m_app(app), m_sections(app ? app->sections.get() : nullptr),
      m_history(std::make_unique<CUndoRedo>())
{
    setObjectName(QStringLiteral("CDialogSections"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Cross Section Manager"));
    resize(820, 480);
    auto* top = new QVBoxLayout(this);

    // Has to exist before the first Fill, which ends in UpdateCommands and looks up the actions of
    // this bar.
    m_toolBar = NewManagerToolBar(this, QStringLiteral("1195"), kSectionsButtons, [this](int id) { OnCommand(id); });
    top->addWidget(m_toolBar);

    m_list = new QTableWidget(0, static_cast<int>(std::size(kSectionsColumns)));
    m_list->setObjectName(QString::number(IDC_LIST));
    SetUpManagerTable(m_list, kSectionsColumns);
    SetManagerColumnWidths(m_list, kSectionsColumns, 780);
    top->addWidget(m_list, 1);

    auto* note = new QLabel(QStringLiteral(
        "Use the Cross Section Manager to quickly perform actions on one or multiple cross sections, like removing, "
        "shifting, removing and swapping. You can also access special functions here (generating or importing cross "
        "sections)."));
    note->setWordWrap(true);
    top->addWidget(note);
    auto* bottom = new QHBoxLayout;
    QLabel* link = NewProcessingHelpLink(QStringLiteral("Click here for detailed documentation on generating cross sections."),
                                         QStringLiteral("cross-sections"), this);
    link->setObjectName(QStringLiteral("1378"));
    bottom->addWidget(link);
    bottom->addStretch();
    auto* ok = new QPushButton(DialogButtonImage(351), QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    // With default and autoDefault off, Enter does not press a button but reaches keyPressEvent,
    // where it means editing the section.
    ok->setDefault(false);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(DialogButtonImage(350), QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    top->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &CDialogSections::accept);
    connect(cancel, &QPushButton::clicked, this, &CDialogSections::reject);

    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { OnItemChanged(item); });
    // Just sets a flag for the map work, which OnTimer does later; dragging over many rows then
    // causes few zooms instead of one per row. The buttons are updated at once.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        m_selectionChanged = true;
        UpdateCommands();
    });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnCommand(ID_EDIT); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnContextMenu(at); });

    Fill(false);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    // Every 100 ms OnTimer looks at the flag, and returns straight away when nothing has changed.
    m_timer->start(100);
}

CDialogSections::~CDialogSections()
{
    // The timer is a child object, which the base class deletes after the members of this class
    // are gone, so it is stopped first.
    m_timer->stop();
}

QAction* CDialogSections::Action(int id) const
{
    return ManagerToolBarAction(m_toolBar, id);
}

bool CDialogSections::CanUndo() const
{
    return m_history->CanUndo();
}

bool CDialogSections::CanRedo() const
{
    return m_history->CanRedo();
}

// Looks the section up by the key stored in column 0. A row without an item gives null, so callers
// test the result.
CSection* CDialogSections::SectionOf(int row) const
{
    const QTableWidgetItem* item = m_list->item(row, 0);
    return item ? m_rowObjects.At(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

std::vector<int> CDialogSections::SelectedRows() const
{
    return SelectedManagerRows(m_list);
}

// Rows without a section are left out, so the result can be shorter than SelectedRows. The plain
// pointers are meant for immediate use; HeldSections serves where another dialog runs in between.
std::vector<CSection*> CDialogSections::SelectedSections() const
{
    std::vector<CSection*> sections;
    for (int row : SelectedRows())
        if (CSection* s = SectionOf(row))
            sections.push_back(s);
    return sections;
}

// Wraps the selected sections in lifetime watches. Get has to be tested at the time of use, as a
// section may be gone after a nested dialog.
std::vector<CLifetimeWatch<CSection>> CDialogSections::HeldSections() const
{
    std::vector<CLifetimeWatch<CSection>> held;
    for (CSection* s : SelectedSections())
        held.emplace_back(s);
    return held;
}

int CDialogSections::MarkRow() const
{
    return ManagerMarkRow(m_list);
}

// Rebuilds the table from the set. The selection is kept by row number and not by section, so
// keepSelection suits changes that leave count and order alone, such as an offset or a toggle.
void CDialogSections::Fill(bool keepSelection)
{
    // Read first, because removing the rows below also removes the selection.
    const std::vector<int> keep = keepSelection ? SelectedRows() : std::vector<int>();
    // Writing items emits itemChanged; with this flag set OnItemChanged ignores it, which avoids a
    // redraw of the map per row. Selection signals are not held back, so a restored selection
    // reaches the map on a later tick.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    // The old keys go together with the rows that held them; the new rows get new keys below.
    m_rowObjects.Clear();
    m_list->clearContents();
    m_list->setRowCount(0);
    if (m_sections) {
        const CSection* active = m_sections->GetActive();
        const auto& all = m_sections->Elements();
        m_list->setRowCount(static_cast<int>(all.size()));
        int row = 0;
        for (CSection* s : all) {
            // In column order. The decimals are for display: a centre of 1234.5678 shows as
            // 1234.568 and a length of 87.654 as 87.65.
            const QString texts[] = {s->name,
                                     QString::asprintf("%.3lf", s->GetCentreX()),
                                     QString::asprintf("%.3lf", s->GetCentreY()),
                                     QString::asprintf("%.2lf", s->GetLength()),
                                     QString::asprintf("%.1lf", s->GetAzimuth()),
                                     s == active ? QStringLiteral("Yes") : QStringLiteral("No")};
            SetManagerRow(m_list, row, texts, kSectionsColumns, s->visible, static_cast<quintptr>(m_rowObjects.Add(s)));
            m_list->item(row, 0)->setIcon(
                style()->standardIcon(s->visible ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
            ++row;
        }
    }
    for (int row : keep) {
        // The set may have shrunk: with rows 2 and 5 kept and four rows left, row 2 alone is
        // selected again.
        if (row >= m_list->rowCount())
            continue;
        m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without touching the selection just made, so several
        // rows can stay selected.
        m_list->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
    }
    m_list->setUpdatesEnabled(true);
    m_filling = false;
    // Comes last because it depends on the new row count and selection, and on the history that
    // the caller may have changed.
    UpdateCommands();
}

// Edit and activate need exactly one row; remove, offset, toggle and reverse need at least one.
// This governs the buttons alone: keys and double clicks bypass it, so OnCommand checks the
// selection again.
void CDialogSections::UpdateCommands()
{
    const size_t selected = SelectedRows().size();
    Action(ID_EDIT)->setEnabled(selected == 1);
    Action(ID_REMOVE)->setEnabled(selected >= 1);
    Action(ID_ACTIVATE)->setEnabled(selected == 1);
    Action(ID_GENERATE)->setEnabled(true);
    Action(ID_IMPORT_DXF)->setEnabled(true);
    Action(ID_OFFSET)->setEnabled(selected >= 1);
    Action(ID_UNDO)->setEnabled(m_history->CanUndo());
    Action(ID_REDO)->setEnabled(m_history->CanRedo());
    Action(ID_SELECT_ALL)->setEnabled(m_list->rowCount() > 0);
    Action(ID_TOGGLE)->setEnabled(selected >= 1);
    Action(ID_REVERSE)->setEnabled(selected >= 1);
}

// Does nothing when there is no application or the map view has not set its slot.
void CDialogSections::RedrawData()
{
    if (m_app && m_app->shellSlots.mapView)
        m_app->shellSlots.mapView(kRedrawData, 0);
}

void CDialogSections::RefreshProject()
{
    AppServices().NotifyMainFrame(kRefreshProject, 0);
}

// Takes the set as it was before the change and pairs it with the live one as a step with a new
// id. The caller keeps ownership of the clone and must have made it before changing anything.
void CDialogSections::Record(const CSections* before)
{
    m_history->RecordSections(CUndoRedo::NewStepId(), before, m_sections);
}

// Marks the selected sections and zooms the chart to them. The flag is cleared before the work, so
// a selection made later is picked up by the next tick.
void CDialogSections::OnTimer()
{
    if (!m_selectionChanged || !m_sections)
        return;
    m_selectionChanged = false;
    // Clears the earlier marks first; the loop then marks several sections, which a single call of
    // SetSelected could not do.
    m_sections->SetSelected(nullptr);
    // The box starts inside out, so the first point sets both sides. If no section extends it,
    // minX stays above maxX and the test below skips the zoom.
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    bool any = false;
    for (CSection* s : SelectedSections()) {
        s->selected = true;
        s->ExtendBounds(minX, minY, maxX, maxY);
        any = true;
    }
    if (any && minX <= maxX)
        if (CChartView* chart = MapContext().chartView)
            chart->ZoomToExtent(minX, minY, maxX, maxY);
    // Also sent with nothing selected, so that the old marks disappear from the map.
    if (m_app && m_app->shellSlots.mapView)
        m_app->shellSlots.mapView(kRedrawAll, 0);
}

// Handles a click on the check box in column 0. Changes made by this class are kept out by
// m_filling.
void CDialogSections::OnItemChanged(QTableWidgetItem* item)
{
    if (m_filling || !item || item->column() != 0)
        return;
    CSection* s = SectionOf(item->row());
    if (!s)
        return;
    // The box shows the new state; no undo step.
    s->visible = item->checkState() == Qt::Checked;
    // setIcon emits itemChanged for the same item; without the flag this handler would call
    // itself.
    m_filling = true;
    item->setIcon(style()->standardIcon(s->visible ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton));
    m_filling = false;
    RedrawData();
    RefreshProject();
}

// A click beside the rows gives no menu. The position is relative to the viewport, hence the
// mapping through it further down.
void CDialogSections::OnContextMenu(const QPoint& at)
{
    if (!m_list->indexAt(at).isValid())
        return;
    QMenu menu(this);
    // The command id travels in the action's data, so the chosen entry can go straight to
    // OnCommand.
    const auto add = [&menu](const char* text, int id) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setData(id);
        return a;
    };
    if (SelectedRows().size() == 1) {
        menu.setDefaultAction(add("&Edit Section...", ID_EDIT));
        add("&Remove Section...", ID_REMOVE);
        menu.addSeparator();
        add("&Set Active", ID_ACTIVATE);
        menu.addSeparator();
        add("Toggle Visibility", ID_TOGGLE);
        menu.addSeparator();
        add("Export section as WGS84...", ID_EXPORT_WGS84);
    } else {
        add("&Remove Sections...", ID_REMOVE);
        menu.addSeparator();
        add("Toggle Visibility", ID_TOGGLE);
        menu.addSeparator();
        add("Export sections as WGS84...", ID_EXPORT_WGS84);
    }
    // A menu closed without a choice returns null, and nothing is run.
    if (QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(at)))
        OnCommand(chosen->data().toInt());
}

// Receives the keys that the focused widget left unhandled. An id of 0 means no command, and the
// base class then deals with the key, Escape for closing included.
void CDialogSections::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int id = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        id = ID_EDIT;
    else if (event->key() == Qt::Key_Delete)
        id = ID_REMOVE;
    else if (ctrl && event->key() == Qt::Key_Z)
        id = ID_UNDO;
    else if (ctrl && event->key() == Qt::Key_Y)
        id = ID_REDO;
    else if (ctrl && event->key() == Qt::Key_A)
        id = ID_SELECT_ALL;
    if (id) {
        OnCommand(id);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Writes the selected sections to a line file and shows it afterwards. The set is not changed, so
// there is no undo step.
void CDialogSections::ExportWgs84()
{
    const std::vector<CSection*> selected = SelectedSections();
    if (selected.empty())
        return;
    SFileRequest request;
    request.save = true;
    request.defaultExtension = QStringLiteral("l84");
    request.filter = QStringLiteral("WGS84 line files (*.l84)|*.l84||");
    const QStringList paths = ChooseFiles(this, request);
    if (paths.isEmpty())
        return;
    QStringList skipped;
    const int result = CSectionGenerator::WriteLineFile(paths.front(), selected, m_app ? m_app->cfg.get() : nullptr, &skipped);
    // -1 means the file could not be opened, another non-zero result that the conversion failed;
    // both end here without showing a file.
    if (result == -1) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Failed to open outputfile, make sure the path is correct and the file is "
                                            "not write-protected."));
        return;
    }
    if (result != 0) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The sections could not be converted to WGS84; nothing has been exported."));
        return;
    }
    // Skipped sections do not stop the export: the user is told their names, and the rest counts
    // as exported.
    if (!skipped.isEmpty())
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("These sections have no start and end point and were left out: %1")
                                 .arg(skipped.join(QStringLiteral(", "))));
    QMessageBox::information(this, windowTitle(), QStringLiteral("Data has been exported successfuly"));
    ShowTextFile(this, paths.front(), QStringLiteral("Sections"));
}

// The one entry point for commands. The selection is tested per case, since a command may arrive
// while its button is disabled.
void CDialogSections::OnCommand(int id)
{
    if (!m_sections)
        return;
    const std::vector<int> rows = SelectedRows();
    // The clone must come before apply, which changes the live set in place. When apply returns
    // false, as after Cancel, the clone is dropped and neither a step nor a refill follows. The
    // parameter keep says whether Fill restores the selected rows.
    const auto change = [this](bool keep, auto&& apply) {
        std::unique_ptr<CSections> before(m_sections->Clone());
        if (!apply())
            return false;
        Record(before.get());
        Fill(keep);
        return true;
    };
    switch (id) {
    case ID_EDIT: {
        if (rows.size() != 1 || !m_app)
            return;
        CSection* s = SectionOf(MarkRow());
        if (!s)
            return;
        // A result of 1 counts as OK. The clone is made before the dialog opens, so whatever it
        // changes in the section belongs to one undo step.
        if (change(false, [&] { return m_app->RunDialog(QStringLiteral("CDialogEditSection"), this,
                                                         QStringLiteral("Edit Section"), s) == 1; })) {
            RedrawData();
            RefreshProject();
        }
        return;
    }
    case ID_ACTIVATE: {
        CSection* s = rows.size() == 1 ? SectionOf(MarkRow()) : nullptr;
        if (!s)
            return;
        // Returns true even if the section was active already, so a step is recorded in that case
        // too. Fill then moves the Yes in the last column.
        change(true, [&] {
            m_sections->SetActive(s);
            return true;
        });
        RedrawData();
        RefreshProject();
        return;
    }
    case ID_GENERATE:
        // The dialog is given the live set. The selection is not restored, as the rows may stand
        // for other sections afterwards.
        if (change(false, [&] {
                CDialogGenerateSections dialog(m_app, this, m_sections);
                return dialog.exec() == QDialog::Accepted;
            })) {
            RedrawData();
            RefreshProject();
        }
        return;
    case ID_IMPORT_DXF:
        if (change(false, [&] {
                return m_app && m_app->RunDialog(QStringLiteral("CDialogSectionsCad"), this,
                                                 QStringLiteral("Import DXF")) == 1;
            })) {
            RedrawData();
            RefreshProject();
        }
        return;
    case ID_OFFSET: {
        // Held by their lifetime across the offset dialog.
        const std::vector<CLifetimeWatch<CSection>> selected = HeldSections();
        if (selected.empty())
            return;
        // The offset dialog runs inside the change, so cancelling it records nothing.
        if (change(true, [&] {
                CDialogPositionOffset dialog(m_app, this);
                if (dialog.exec() != QDialog::Accepted)
                    return false;
                // GetOffset adds to what it is given, so both start at 0.
                double dx = 0.0, dy = 0.0;
                dialog.GetOffset(dx, dy);
                for (const auto& held : selected)
                    if (CSection* s = held.Get())
                        s->Offset(dx, dy);
                return true;
            }))
            RedrawData();
        return;
    }
    case ID_REMOVE: {
        // Held by their lifetime across the question.
        const std::vector<CLifetimeWatch<CSection>> selected = HeldSections();
        if (selected.empty())
            return;
        if (QMessageBox::question(this, windowTitle(),
                                  QStringLiteral("Are you sure you want to remove the selected section(s) from the "
                                                 "project ?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // A section may have left the set while the question was open, even if the object still
        // lives, hence the test with Contains. The rows move up after a removal, so the selection
        // is not kept.
        change(false, [&] {
            for (const auto& held : selected)
                if (CSection* s = held.Get(); s && m_sections->Contains(s))
                    m_sections->Remove(s);
            return true;
        });
        RedrawData();
        RefreshProject();
        return;
    }
    case ID_TOGGLE: {
        const std::vector<CSection*> selected = SelectedSections();
        if (selected.empty())
            return;
        // Flips each section on its own: one visible and two hidden become one hidden and two
        // visible. Unlike a click on the check box, this can be undone.
        change(true, [&] {
            for (CSection* s : selected)
                s->visible = !s->visible;
            return true;
        });
        RedrawData();
        RefreshProject();
        return;
    }
    case ID_REVERSE: {
        const std::vector<CSection*> selected = SelectedSections();
        if (selected.empty())
            return;
        change(true, [&] {
            for (CSection* s : selected)
                s->Reverse();
            return true;
        });
        RedrawData();
        return;
    }
    case ID_UNDO:
    case ID_REDO: {
        // Lasts until the case returns, so the wait cursor also covers the refill and the redraw.
        SectionsWait wait;
        // Not run through the change helper, which would record the undo itself as a new step. The
        // Can test comes first, because the keys can ask for a step when there is none.
        const bool done = id == ID_UNDO ? m_history->CanUndo() && m_history->Undo()
                                        : m_history->CanRedo() && m_history->Redo();
        if (!done)
            return;
        Fill(false);
        RedrawData();
        RefreshProject();
        return;
    }
    case ID_SELECT_ALL:
        m_list->setFocus();
        ToggleSelectAllManagerRows(m_list);
        UpdateCommands();
        return;
    case ID_EXPORT_WGS84: ExportWgs84(); return;
    default: return;
    }
}

// The selection marks belong to this dialog, so they are cleared before the redraw and do not stay
// on the map.
void CDialogSections::accept()
{
    if (m_sections)
        m_sections->SetSelected(nullptr);
    RedrawData();
    QDialog::accept();
}

// Clears the marks just as accept does. The commands work on the live set as they run, so their
// results stay in place after closing this way.
void CDialogSections::reject()
{
    if (m_sections)
        m_sections->SetSelected(nullptr);
    RedrawData();
    QDialog::reject();
}
