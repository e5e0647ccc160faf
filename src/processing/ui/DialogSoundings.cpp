/*
 * Shows the project's sounding sets in a table and carries out commands on the selected rows. Fill
 * rebuilds the whole table and gives every row a key in m_rowObjects, which SoundingOf turns back
 * into a set. Toolbar buttons and context menu entries meet in OnCommand, which reads the
 * selection, acts on the sets and calls Fill where the rows would be out of date. A change of
 * selection only raises a flag; a timer picks it up, marks the selected sets and zooms the map to
 * them. Both ways of closing clear those marks again.
 */
#include "processing/ui/DialogSoundings.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cfloat>

#include "canvas/ViewPort.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "foundation/ui/ManagerTable.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "processing/ui/DialogSounding.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

// The order must match the texts array in Fill. The second value is a share of the table width,
// and the six add up to 1. Column 0 also carries the visibility tick and the row's key.
const ManagerTableColumn kManagerColumns[] = {
    {"Sounding Name", 0.30, Qt::AlignLeft | Qt::AlignVCenter},
    {"Date", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Time", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Active", 0.10, Qt::AlignCenter},
    {"Records", 0.10, Qt::AlignRight | Qt::AlignVCenter},
    {"File Size", 0.20, Qt::AlignRight | Qt::AlignVCenter},
};

// UpdateCommands looks up each of these buttons by id and uses the result directly, so a button
// taken out here has to be taken out there too.
const ManagerToolButton kManagerButtons[] = {
    {CDialogSoundings::ID_EDIT, "Edit the selected sounding properties", "Edit\nSounding",
     QStyle::SP_FileDialogDetailedView, false},
    {CDialogSoundings::ID_NEW, "Create a new empty sounding", "New\nSounding", QStyle::SP_FileIcon, false},
    {CDialogSoundings::ID_REMOVE, "Remove the selected sounding(s)", "Remove\nSounding", QStyle::SP_TrashIcon, false},
    {CDialogSoundings::ID_ACTIVATE, "Set selected sounding as active sounding", "Activate\nSounding",
     QStyle::SP_DialogYesButton, false},
    {CDialogSoundings::ID_SELECT_ALL, "Select All Items", "Select\nAll", QStyle::SP_DialogApplyButton, false},
    {CDialogSoundings::ID_TOGGLE, "Toggle visibility of the selected soundings", "Toggle\nVisibility",
     QStyle::SP_DialogResetButton, false},
    {CDialogSoundings::ID_MERGE, "Merge multiple soundings into a new sounding", "Merge\nSoundings",
     QStyle::SP_FileDialogNewFolder, false},
    {CDialogSoundings::ID_ECHOGRAM, "Show or edit echogram of the selected sounding", "Show\nEchogram",
     QStyle::SP_FileDialogContentsView, false},
    {CDialogSoundings::ID_EXPORT_ECHOGRAM, "Export echogram(s) as image", "Export\nEchogram",
     QStyle::SP_DialogSaveButton, false},
    {CDialogSoundings::ID_EXPORT_ASCII, "Export the selected sounding to disk", "Export\nASCII",
     QStyle::SP_DialogSaveButton, false},
};

// Shows the wait cursor for one scope and restores it on every way out, early returns included. Qt
// stacks override cursors, so these may be nested.
struct ManagerWait {
    ManagerWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ManagerWait() { QApplication::restoreOverrideCursor(); }
};

} // namespace

QString CDialogSoundings::FormatKB(qint64 bytes)
{
    // Rounds up to whole kilobytes: 0 bytes give 0, 1 byte gives 1, 1024 give 1 and 1025 give 2.
    const qint64 kb = bytes / 1024 + (bytes % 1024 ? 1 : 0);
    // The fixed US locale groups thousands with commas whatever the system language, so 1234567
    // bytes read "1,206 KB".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(kb) + QStringLiteral(" KB");
}

CDialogSoundings::CDialogSoundings(CSoundings* soundings, const QString& folder, QWidget* parent)
    : QDialog(parent), m_soundings(soundings), m_folder(folder)
{
    setObjectName(QStringLiteral("CDialogSoundings"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Sounding Manager"));
    resize(820, 480);
    auto* top = new QVBoxLayout(this);

    // Has to exist before Fill, which ends in UpdateCommands and so needs the toolbar's actions.
    m_toolBar = NewManagerToolBar(this, QStringLiteral("1191"), kManagerButtons, [this](int id) { OnCommand(id); });
    top->addWidget(m_toolBar);

    m_list = new QTableWidget(0, static_cast<int>(std::size(kManagerColumns)));
    m_list->setObjectName(QString::number(IDC_LIST));
    SetUpManagerTable(m_list, kManagerColumns);
    SetManagerColumnWidths(m_list, kManagerColumns, 780);
    top->addWidget(m_list, 1);

    auto* note = new QLabel(QStringLiteral(
        "Use the Sounding Manager to quickly perform actions on one or multiple soundings. You can also access special "
        "exporting functions here (exporting as ASCII and exporting echogram images)."));
    note->setWordWrap(true);
    top->addWidget(note);
    auto* bottom = new QHBoxLayout;
    auto* link = new QLabel(QStringLiteral("<a href=\"help:sounding-manager\">Help on this window</a>"));
    link->setObjectName(QStringLiteral("1378"));
    link->setOpenExternalLinks(true);
    bottom->addWidget(link);
    bottom->addStretch();
    AddImageOkCancel(bottom, this);
    top->addLayout(bottom);

    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { OnItemChanged(item); });
    // Only notes the change and refreshes the buttons. The map work is left to OnTimer, so a drag
    // across many rows does not zoom for each row it passes.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        m_selectionChanged = true;
        UpdateCommands();
    });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        RedrawData();
        if (CSounding* s = SoundingOf(row); s && EditSounding(s))
            Fill();
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnContextMenu(at); });

    Fill();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_timer->start(100);
}

CDialogSoundings::~CDialogSoundings()
{
    // The timer is a child object, freed by the base class only after this class's members are
    // gone, so it is stopped while they still exist.
    m_timer->stop();
}

QAction* CDialogSoundings::Action(int id) const
{
    return ManagerToolBarAction(m_toolBar, id);
}

CSounding* CDialogSoundings::SoundingOf(int row) const
{
    // A row outside the table has no item and gives null. Otherwise the key kept in column 0 is
    // looked up in m_rowObjects.
    const QTableWidgetItem* item = m_list->item(row, 0);
    return item ? m_rowObjects.At(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

std::vector<int> CDialogSoundings::SelectedRows() const
{
    return SelectedManagerRows(m_list);
}

int CDialogSoundings::MarkRow() const
{
    return ManagerMarkRow(m_list);
}

void CDialogSoundings::Fill()
{
    ManagerWait wait;
    // Setting up rows raises itemChanged. While this flag is up OnItemChanged ignores it;
    // otherwise filling the table would write visible flags and redraw the map.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    // The keys are dropped together with the rows that hold them and are given out afresh below.
    m_rowObjects.Clear();
    m_list->clearContents();
    m_list->setRowCount(0);
    CSurveyApp* app = CSurveyApp::GetApp();
    const CCfg* cfg = app ? app->cfg.get() : nullptr;
    if (m_soundings) {
        const CSounding* active = m_soundings->GetActive();
        const auto& sets = m_soundings->Elements();
        m_list->setRowCount(static_cast<int>(sets.size()));
        int row = 0;
        for (CSounding* s : sets) {
            QString date = QStringLiteral("N/A"), time = QStringLiteral("N/A");
            const CSoundingRecord* first = s->GetRecordCount() > 0 ? s->GetRecord(0) : nullptr;
            // Date and time come from record 0, the first in stored order. A set without records,
            // a time of 0 or a missing configuration leaves both as "N/A".
            if (cfg && first && first->time != 0.0) {
                cfg->FormatDateShort(static_cast<std::int64_t>(first->time), date, false);
                cfg->FormatTime(static_cast<std::int64_t>(first->time), time, false);
            }
            // One text per column, in the order of kManagerColumns. A set whose file is not on
            // disk shows "0 KB".
            const QString texts[] = {s->name,
                                     date,
                                     time,
                                     s == active ? QStringLiteral("YES") : QStringLiteral("NO"),
                                     FormatText("%ld", static_cast<long>(s->GetRecordCount())),
                                     FormatKB(QFileInfo::exists(s->path) ? s->GetFileSize() : 0)};
            SetManagerRow(m_list, row, texts, kManagerColumns, s->visible, static_cast<quintptr>(m_rowObjects.Add(s)));
            ++row;
        }
    }
    m_list->setUpdatesEnabled(true);
    m_filling = false;
    UpdateCommands();
}

void CDialogSoundings::UpdateCommands()
{
    // Merging needs at least two sets. Editing, activating and the echogram work on exactly one,
    // while the other selection commands take one or more.
    const size_t selected = SelectedRows().size();
    Action(ID_EDIT)->setEnabled(selected == 1);
    Action(ID_NEW)->setEnabled(true);
    Action(ID_REMOVE)->setEnabled(selected >= 1);
    Action(ID_ACTIVATE)->setEnabled(selected == 1);
    Action(ID_SELECT_ALL)->setEnabled(m_list->rowCount() > 0);
    Action(ID_TOGGLE)->setEnabled(selected >= 1);
    Action(ID_MERGE)->setEnabled(selected >= 2);
    Action(ID_ECHOGRAM)->setEnabled(selected == 1);
    Action(ID_EXPORT_ECHOGRAM)->setEnabled(selected >= 1);
    Action(ID_EXPORT_ASCII)->setEnabled(selected >= 1);
}

void CDialogSoundings::RedrawData()
{
    // Both the application object and its map slot may be absent; then nothing is redrawn.
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->shellSlots.mapView)
        app->shellSlots.mapView(1025, 0);
}

void CDialogSoundings::ClearSelectedMarks()
{
    // OnTimer calls this before marking the current rows, and closing the dialog calls it so that
    // the marks do not outlast it.
    if (m_soundings)
        m_soundings->SetSelected(nullptr);
}

void CDialogSoundings::OnTimer()
{
    if (!m_selectionChanged || !m_soundings)
        return;
    // Lowered before the work, so a selection change that arrives meanwhile is handled at the next
    // tick. Several changes between two ticks end in one zoom.
    m_selectionChanged = false;
    ClearSelectedMarks();
    // The bounds start inside out, so the first placed record replaces all four values.
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    bool any = false;
    for (int row : SelectedRows()) {
        CSounding* s = SoundingOf(row);
        if (!s || s->GetRecordCount() == 0)
            continue;
        // The set widens the bounds by its placed records; bounds that started at 0 would take
        // in the grid's origin.
        s->GetBounds(minX, minY, maxX, maxY);
        s->selected = true;
        any = true;
    }
    // If no selected set has a placed record, minX is still DBL_MAX and maxX -DBL_MAX, the test
    // fails and the map keeps its view.
    if (any && minX <= maxX && minY <= maxY)
        if (CChartView* chart = MapContext().chartView)
            chart->ZoomToExtent(minX, minY, maxX, maxY);
    // Sent for an empty selection too, since the marks cleared above have to disappear from the
    // map.
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->shellSlots.mapView)
        app->shellSlots.mapView(1124, 0);
}

void CDialogSoundings::OnItemChanged(QTableWidgetItem* item)
{
    // Only column 0 has the tick, and changes made by Fill itself are not the user's.
    if (m_filling || !item || item->column() != 0)
        return;
    CSounding* s = SoundingOf(item->row());
    if (!s)
        return;
    // The box shows the new state: the set follows it without being marked modified.
    s->visible = item->checkState() == Qt::Checked;
    RedrawData();
}

void CDialogSoundings::OnContextMenu(const QPoint& at)
{
    if (!m_list->indexAt(at).isValid())
        return;
    QMenu menu(this);
    const auto add = [&menu](const char* text, int id) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        // The command id travels in the action's data and is read back after exec, so the menu
        // runs the same code as the toolbar.
        a->setData(id);
        return a;
    };
    if (SelectedRows().size() == 1) {
        menu.setDefaultAction(add("&Edit Sounding...", ID_EDIT));
        add("&Remove Sounding...", ID_REMOVE);
        menu.addSeparator();
        add("Toggle Visibility", ID_TOGGLE);
        menu.addSeparator();
        add("Show Echogram...", ID_ECHOGRAM);
        menu.addSeparator();
        add("Export Sounding...", ID_EXPORT_ASCII);
    } else {
        // This branch also serves an empty selection; OnCommand then returns from each of these
        // commands without doing anything.
        add("&Remove Soundings...", ID_REMOVE);
        menu.addSeparator();
        add("Merge Soundings...", ID_MERGE);
        menu.addSeparator();
        add("Toggle Visibility", ID_TOGGLE);
        menu.addSeparator();
        add("Export Soundings...", ID_EXPORT_ASCII);
    }
    // A custom menu request on a table gives viewport coordinates, so the viewport does the
    // mapping. Closing the menu without a choice returns null.
    if (QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(at)))
        OnCommand(chosen->data().toInt());
}

bool CDialogSoundings::EditSounding(CSounding* sounding)
{
    // The user can step to neighbouring sets inside this dialog, so the set passed in may not be
    // the only one changed. Callers therefore refill the whole table and not one row.
    CDialogSounding dialog(sounding, this);
    return dialog.exec() == QDialog::Accepted;
}

QString CDialogSoundings::SelectionText() const
{
    QString text;
    for (int row : SelectedRows())
        if (CSounding* s = SoundingOf(row))
            text += s->name + QLatin1Char(';');
    return text;
}

void CDialogSoundings::OnCommand(int id)
{
    if (!m_soundings)
        return;
    // Taken before the switch because Fill removes the rows and their selection; ID_TOGGLE uses
    // this copy to select them again.
    const std::vector<int> rows = SelectedRows();
    CSurveyApp* app = CSurveyApp::GetApp();
    switch (id) {
    case ID_EDIT:
        if (rows.size() == 1)
            if (CSounding* s = SoundingOf(MarkRow()); s && EditSounding(s))
                Fill();
        return;
    case ID_NEW: {
        if (m_folder.isEmpty())
            return;
        // The set joins the project before it is edited, because the dialog works on an existing
        // set. Cancel therefore has to delete it again, and the user is told if that gives a
        // reason for failing.
        CSounding* s = m_soundings->AddNew(m_folder);
        if (!s)
            return;
        if (EditSounding(s)) {
            m_soundings->SetActive(s);
            Fill();
        } else {
            QString why;
            m_soundings->Delete(s, &why);
            Fill();
            if (!why.isEmpty())
                QMessageBox::warning(this, QStringLiteral("Tervaloquine Bathovista"), why);
        }
        return;
    }
    case ID_REMOVE: {
        if (rows.empty())
            return;
        // Held by their lifetime across the question.
        std::vector<CLifetimeWatch<CSounding>> held;
        for (int row : rows)
            if (CSounding* s = SoundingOf(row))
                held.emplace_back(s);
        std::vector<CSounding*> doomed;
        if (QMessageBox::question(this, QStringLiteral("Tervaloquine Bathovista"),
                                  QStringLiteral("Are you sure you want to delete the selected sounding(s) from the "
                                                 "sounding list?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // The question box keeps handling events, so a set may be gone by the time it is answered.
        // Get then returns null and the set is skipped.
        for (const auto& h : held)
            if (CSounding* s = h.Get())
                doomed.push_back(s);
        // One failed deletion does not stop the rest. The reasons are collected and shown in a
        // single box once the list is up to date.
        QStringList failures;
        for (CSounding* s : doomed)
            if (QString why; !m_soundings->Delete(s, &why))
                failures << why;
        Fill();
        RedrawData();
        if (!failures.isEmpty())
            QMessageBox::warning(this, QStringLiteral("Tervaloquine Bathovista"), failures.join(QLatin1Char('\n')));
        return;
    }
    case ID_ACTIVATE:
        if (rows.size() == 1) {
            m_soundings->SetActive(SoundingOf(MarkRow()));
            // The whole table is refilled because the "YES" moves from one row to another.
            Fill();
        }
        return;
    case ID_SELECT_ALL:
        ToggleSelectAllManagerRows(m_list);
        m_list->setFocus();
        UpdateCommands();
        return;
    case ID_TOGGLE: {
        if (rows.empty())
            return;
        for (int row : rows)
            if (CSounding* s = SoundingOf(row)) {
                // Each set is flipped on its own, so a mixed selection swaps its shown and hidden
                // sets. Unlike the tick box in OnItemChanged, this marks the set as modified.
                s->visible = !s->visible;
                s->SetModified(true);
            }
        Fill();
        RedrawData();
        AppServices().NotifyMainFrame(1054, 0);
        // Restores the selection that Fill dropped. The row numbers still fit because toggling
        // neither adds nor removes sets.
        for (int row : rows) {
            m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // NoUpdate moves the current cell without touching the selection built up so far, so
            // the last row ends up current with all the rows selected.
            m_list->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
        }
        return;
    }
    case ID_MERGE: {
        if (rows.size() < 2 || m_folder.isEmpty())
            return;
        // The sources are gathered in row order, which is the order in which they are appended.
        // They stay in the list beside the merged set.
        std::vector<CSounding*> sources;
        for (int row : rows)
            if (CSounding* s = SoundingOf(row))
                sources.push_back(s);
        CSounding* merged = m_soundings->AddNew(m_folder);
        if (!merged)
            return;
        // Declared outside the block so that the wait cursor is gone before the warning box opens.
        int saved = 0;
        {
            ManagerWait wait;
            for (CSounding* s : sources)
                merged->AppendRecords(*s);
            saved = merged->Save();
        }
        // A result other than 0 means the save failed. The merged set stays in the list either
        // way.
        if (saved != 0)
            QMessageBox::warning(this, QStringLiteral("Tervaloquine Bathovista"),
                                 merged->saveError);
        Fill();
        RedrawData();
        return;
    }
    case ID_ECHOGRAM:
        if (rows.size() == 1 && app)
            app->RunDialog(QStringLiteral("CDialogProfile"), this, QStringLiteral("Show Echogram"),
                           SoundingOf(MarkRow()));
        return;
    case ID_EXPORT_ASCII:
    case ID_EXPORT_ECHOGRAM: {
        if (rows.empty() || !app)
            return;
        QString selection = SelectionText();
        // The text can be empty although rows are selected, if none of them leads to a set any
        // more.
        if (id == ID_EXPORT_ECHOGRAM && selection.isEmpty())
            selection = QStringLiteral("<None selected, click 'Select...' to add soundings>");
        // The property keeps its own copy on this dialog, whereas the pointer passed below refers
        // to a local string that ends with this case.
        setProperty("exportSelection", selection);
        if (id == ID_EXPORT_ASCII)
            app->RunDialog(QStringLiteral("CDialogExportSoundings"), this, QStringLiteral("Export Soundings"),
                           &selection);
        else
            app->RunDialog(QStringLiteral("CDialogExportEchograms"), this, QStringLiteral("Export Echograms"),
                           &selection);
        return;
    }
    default: return;
    }
}

void CDialogSoundings::accept()
{
    // The marks go before the redraw, so the map is drawn without them.
    ClearSelectedMarks();
    RedrawData();
    QDialog::accept();
}

// Escape and the window's close button end here as well. Only the marks are taken back; changes
// already made to the sets remain.
void CDialogSoundings::reject()
{
    ClearSelectedMarks();
    RedrawData();
    QDialog::reject();
}
