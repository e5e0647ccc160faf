/*
 * Shows the records of one sounding in a sortable table and lets the user edit, remove, undo, redo
 * and locate them. LoadRecords is the hub: it copies the record pointers from the sounding into
 * m_records, sorts them and resets the table model, which reads that same array. Commands from
 * buttons, shortcuts, double clicks and the context menu meet in OnCommand, where a change to the
 * sounding is followed by a reload and a redraw. Selecting a row marks its record in the sounding
 * and sets a flag that a timer turns into a map redraw.
 */
#include "processing/ui/DialogSounding.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "acquisition/GlobalOptions.h"
#include "foundation/AppServices.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "geodesy/Cfg.h"
#include "map/ChartView.h"
#include "map/MapContext.h"
#include "processing/ui/DialogPing.h"
#include "processing/ui/ProcessingUi.h"
#include "project/Soundings.h"
#include "shell/mainframe/SurveyApp.h"

// The record list's rows, drawn from the dialog's array on demand.
class CSoundingRecordModel : public QAbstractTableModel {
public:
    // Keeps a reference to the dialog's array, not a copy, so the array must outlive the model.
    explicit CSoundingRecordModel(const std::vector<CSoundingRecord*>& records) : m_records(records) {}

    // The one way to tell the view that the array or the display settings changed. Whoever refills
    // the array must call this afterwards, since the row count is read live from it. The
    // projection object is fetched again here too, and is borrowed from the application.
    void Reset(bool grid, bool tide, bool reversed, int style)
    {
        beginResetModel();
        m_grid = grid;
        m_tide = tide;
        m_reversed = reversed;
        m_style = style;
        CSurveyApp* app = CSurveyApp::GetApp();
        m_cfg = app ? app->cfg.get() : nullptr;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A table has no child rows, so any valid parent has zero; the same goes for the columns.
        return parent.isValid() ? 0 : static_cast<int>(m_records.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : CDialogSounding::ColCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Alignment(section));
        if (role != Qt::DisplayRole)
            return {};
        switch (section) {
        case CDialogSounding::ColTime: return QStringLiteral("Time");
        case CDialogSounding::ColX: return m_grid ? QStringLiteral("Easting") : QStringLiteral("Longitude");
        case CDialogSounding::ColY: return m_grid ? QStringLiteral("Northing") : QStringLiteral("Latitude");
        case CDialogSounding::ColHi: return m_tide ? QStringLiteral("Elev Hi") : QStringLiteral("Depth Hi");
        case CDialogSounding::ColLo: return m_tide ? QStringLiteral("Elev Lo") : QStringLiteral("Depth Lo");
        case CDialogSounding::ColTide: return QStringLiteral("Tide");
        case CDialogSounding::ColEht: return QStringLiteral("EHT");
        default: return {};
        }
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The array can be shorter than the view expects between a clear and the next Reset, so a
        // row beyond its end yields an empty value instead of a bad read.
        if (!index.isValid() || index.row() >= static_cast<int>(m_records.size()))
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Alignment(index.column()));
        if (role != Qt::DisplayRole)
            return {};
        return Text(*m_records[static_cast<size_t>(index.row())], index.column());
    }

    // Produces the cell text on demand, so only cells the view asks for are formatted. Depths go
    // through the record's reduction with mode 1 when the reversed option is on and 0 otherwise,
    // so they can differ from the stored fields.
    QString Text(const CSoundingRecord& r, int column) const
    {
        // kNoData marks a missing value and must be tested before formatting, or the marker itself
        // would be printed as a number. A value of 12.5 becomes "12.500".
        const auto number = [](double value) {
            return value == kNoData ? QStringLiteral("N/A") : FormatText("%.3lf", value);
        };
        const int mode = m_reversed ? 1 : 0;
        switch (column) {
        case CDialogSounding::ColTime: {
            // A time of exactly 0.0 counts as not set.
            if (r.time == 0.0 || !m_cfg)
                return QStringLiteral("N/A");
            QString text;
            return m_cfg->FormatTimeMs(r.time, text, false);
        }
        case CDialogSounding::ColX:
        case CDialogSounding::ColY: {
            if (m_grid)
                return FormatText("%.3lf", column == CDialogSounding::ColX ? r.easting : r.northing);
            // Records store projected coordinates. For degrees both are converted together, as one
            // needs the other, and the column then picks its half. Without a projection object
            // both stay 0.0.
            double latitude = 0.0, longitude = 0.0;
            if (m_cfg)
                m_cfg->MapToWGS84(r.northing, r.easting, latitude, longitude);
            QString text;
            if (column == CDialogSounding::ColX)
                FormatLongitude(longitude, m_style, text);
            else
                FormatLatitude(latitude, m_style, text);
            return text;
        }
        case CDialogSounding::ColHi: return number(r.GetReducedDepthHi(mode));
        case CDialogSounding::ColLo: return number(r.GetReducedDepthLo(mode));
        case CDialogSounding::ColTide: return number(r.tide);
        case CDialogSounding::ColEht: return number(r.ellipsoidHeight);
        default: return {};
        }
    }

private:
    static Qt::Alignment Alignment(int column)
    {
        return (column <= CDialogSounding::ColY ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    }

    // Element i is table row i, so the dialog can use a row number directly as an index into the
    // array.
    const std::vector<CSoundingRecord*>& m_records;
    CCfg* m_cfg = nullptr;
    bool m_grid = false;
    bool m_tide = false;
    bool m_reversed = false;
    int m_style = 0;
};

namespace {

struct SoundingButton {
    int id;
    const char* tip;
    const char* label;
    QStyle::StandardPixmap icon;
};
// The order here is the order on the tool bar. UpdateCommands uses the result of Action()
// unchecked for five of these ids, so taking one of them out of the table means changing that
// method as well.
const SoundingButton kSoundingButtons[] = {
    {CDialogSounding::ID_EDIT, "Edit the selected point", "Edit", QStyle::SP_FileDialogDetailedView},
    {CDialogSounding::ID_REMOVE, "Remove the selected points from this sounding", "Remove", QStyle::SP_TrashIcon},
    {CDialogSounding::ID_UNDO, "Undo last operation", "Undo", QStyle::SP_ArrowBack},
    {CDialogSounding::ID_REDO, "Redo", "Redo", QStyle::SP_ArrowForward},
    {CDialogSounding::ID_SELECT_ALL, "Select", "Select All Records", QStyle::SP_DialogApplyButton},
    {CDialogSounding::ID_SHOW_ON_MAP, "Show the selected point on the map", "Show on map", QStyle::SP_DirHomeIcon},
    {CDialogSounding::ID_GRID, "Switch coordinates between geographic and projected", "Grid",
     QStyle::SP_FileDialogListView},
};

// Keys are the stored numbers, not the displayed text: the X column sorts by easting even while it
// shows longitudes, and the depth columns use the stored depths rather than the reduced ones.
double SortKey(const CSoundingRecord& r, int column)
{
    switch (column) {
    case CDialogSounding::ColTime: return r.time;
    case CDialogSounding::ColX: return r.easting;
    case CDialogSounding::ColY: return r.northing;
    case CDialogSounding::ColHi: return r.depthHi;
    case CDialogSounding::ColLo: return r.depthLo;
    case CDialogSounding::ColTide: return r.tide;
    case CDialogSounding::ColEht: return r.ellipsoidHeight;
    default: return 0.0;
    }
}

// Wait cursor for the length of a scope.
struct SoundingWait {
    // Qt stacks override cursors, so each one set needs exactly one restore. Tying the pair to a
    // scope keeps them balanced on early returns too.
    SoundingWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~SoundingWait() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Pairs each pointer with its key, sorts the pairs and writes the pointers back. A column out of
// range, such as a negative one for "no sorting", leaves the order untouched.
void CDialogSounding::SortRecords(std::vector<CSoundingRecord*>& records, int column, bool descending)
{
    if (column < 0 || column >= ColCount)
        return;
    // Keys taken once, so that a sort of millions of records reads each record once.
    std::vector<std::pair<double, CSoundingRecord*>> keyed;
    keyed.reserve(records.size());
    for (CSoundingRecord* r : records)
        keyed.emplace_back(SortKey(*r, column), r);
    // Descending has its own comparison instead of reversing an ascending result, so that equal
    // keys keep their incoming order in both directions. Keys 5, 7, 5 of records A, B, C give B,
    // A, C; a reversal would give B, C, A.
    if (descending)
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        records[i] = keyed[i].second;
}

// The sounding is held as a plain pointer and may be null, in which case the fields and the table
// stay empty. The model is made before the table so that it can be attached as soon as the table
// exists.
CDialogSounding::CDialogSounding(CSounding* sounding, QWidget* parent)
    : QDialog(parent), m_sounding(sounding), m_model(std::make_unique<CSoundingRecordModel>(m_records))
{
    setObjectName(QStringLiteral("CDialogSounding"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Edit Sounding"));
    resize(760, 520);
    CSurveyApp* app = CSurveyApp::GetApp();
    if (app && app->config) {
        // The last choice between projected and geographic coordinates is taken from the global
        // settings; without a configuration the member's default holds.
        CGlobalSettings globals;
        app->config->GetGlobals(globals);
        m_gridCoordinates = globals.useProjection != 0;
    }

    auto* layout = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    m_name = new QLineEdit;
    m_name->setObjectName(QString::number(IDC_NAME));
    auto* prev = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), QStringLiteral("Prev"));
    prev->setObjectName(QString::number(IDC_PREV));
    auto* next = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Next"));
    next->setObjectName(QString::number(IDC_NEXT));
    m_file = new QLineEdit;
    m_file->setObjectName(QString::number(IDC_FILE));
    m_file->setReadOnly(true);
    m_comment = new QLineEdit;
    m_comment->setObjectName(QString::number(IDC_COMMENT));
    form->addWidget(new QLabel(QStringLiteral("Name:")), 0, 0);
    form->addWidget(m_name, 0, 1);
    form->addWidget(prev, 0, 2);
    form->addWidget(next, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("File:")), 1, 0);
    form->addWidget(m_file, 1, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Comment:")), 2, 0);
    form->addWidget(m_comment, 2, 1, 1, 3);
    layout->addLayout(form);

    m_toolBar = new QToolBar;
    m_toolBar->setObjectName(QStringLiteral("1195"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(16, 16));
    for (const SoundingButton& b : kSoundingButtons) {
        QAction* action = m_toolBar->addAction(style()->standardIcon(b.icon), QString::fromLatin1(b.label));
        action->setToolTip(QString::fromLatin1(b.tip));
        action->setData(b.id);
        // The id is captured by value because b refers to a loop entry, and the handler runs long
        // after the loop.
        connect(action, &QAction::triggered, this, [this, id = b.id] { OnCommand(id); });
    }
    layout->addWidget(m_toolBar);

    m_list = new QTableView;
    m_list->setObjectName(QString::number(IDC_LIST));
    // Has to come before the selectionChanged connection below: setModel gives the view a new
    // selection model, and a connection to an earlier one would go dead.
    m_list->setModel(m_model.get());
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    // One fixed height for all rows means none has to be measured, which matters with very long
    // record lists.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 4);
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    const int widths[ColCount] = {110, 110, 110, 55, 55, 55, 60};
    for (int c = 0; c < ColCount; ++c)
        m_list->setColumnWidth(c, widths[c] + 20);
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddImageOkCancel(buttons, this);
    layout->addLayout(buttons);

    connect(prev, &QPushButton::clicked, this, [this] {
        CSurveyApp* a = CSurveyApp::GetApp();
        if (a && a->soundings && m_sounding)
            MoveTo(a->soundings->GetPreviousOf(m_sounding));
    });
    connect(next, &QPushButton::clicked, this, [this] {
        CSurveyApp* a = CSurveyApp::GetApp();
        if (a && a->soundings && m_sounding)
            MoveTo(a->soundings->GetNextOf(m_sounding));
    });
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });
    // The signal passes only the rows newly added to the selection. Extending from row 3 down to
    // row 6 reports 4 to 6, so the record of row 6 is marked. A change that only deselects leaves
    // the marked record alone but still updates the buttons.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                if (!selected.isEmpty() && m_sounding) {
                    const int row = selected.last().bottom();
                    if (row >= 0 && row < static_cast<int>(m_records.size()))
                        m_sounding->SelectRecord(m_records[static_cast<size_t>(row)]);
                    // Only a flag is set here: dragging over rows can fire this many times in
                    // quick succession, and the timer merges these into one map redraw.
                    m_redrawPending = true;
                }
                UpdateCommands();
            });
    connect(m_list, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Reduces the selection to the clicked row first, since ID_EDIT does nothing unless
        // exactly one row is selected.
        m_list->selectRow(index.row());
        OnCommand(ID_EDIT);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnContextMenu(at); });
    // The shortcuts call OnCommand directly rather than through the buttons, so they also fire
    // while a button is disabled. The command has to check for itself whether there is a step to
    // take.
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(undo, &QShortcut::activated, this, [this] { OnCommand(ID_UNDO); });
    auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this);
    connect(redo, &QShortcut::activated, this, [this] { OnCommand(ID_REDO); });

    // Needs the tool bar, table and selection model in place, because it ends in UpdateCommands.
    LoadRecords();
    ShowSounding();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    // Checks the redraw flag every 100 ms, so marking a record on the map lags a selection by
    // about that long at most while the event loop is free.
    m_timer->start(100);
}

// The child widgets are deleted by the base class, after this class's members are gone. The view
// is therefore detached from the model first, and the timer stopped, so that neither reaches a
// destroyed member.
CDialogSounding::~CDialogSounding()
{
    m_timer->stop();
    m_list->setModel(nullptr);
}

// Finds a button by the id stored as its data; null when the tool bar has no such id.
QAction* CDialogSounding::Action(int id) const
{
    for (QAction* a : m_toolBar->actions())
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

void CDialogSounding::ShowSounding()
{
    m_name->setText(m_sounding ? m_sounding->name : QString());
    m_file->setText(m_sounding ? m_sounding->path : QString());
    m_comment->setText(m_sounding ? m_sounding->comment : QString());
}

// Refills the table from the sounding: drop the selection, collect the pointers, sort, reset the
// model, then update the header arrow and buttons. It has to run after a change to the records,
// the sort column, the coordinate setting or the sounding shown.
void CDialogSounding::LoadRecords()
{
    SoundingWait wait;
    CSurveyApp* app = CSurveyApp::GetApp();
    CUnitsSettings units;
    if (app && app->config)
        app->config->GetUnits(units);
    const bool reversed = app && app->options && app->options->reversed;
    const bool tide = m_sounding && m_sounding->HasTide();
    m_list->clearSelection();
    m_records.clear();
    if (m_sounding) {
        m_records.reserve(static_cast<size_t>(m_sounding->GetRecordCount()));
        // The pointers come from the sounding and are never deleted here. Starting from its own
        // order each time means that rows with equal keys fall back to that order, not to the one
        // of an earlier sort.
        for (int i = 0; i < m_sounding->GetRecordCount(); ++i)
            m_records.push_back(m_sounding->GetRecord(i));
    }
    SortRecords(m_records, m_sortColumn, m_descending);
    m_model->Reset(m_gridCoordinates, tide, reversed, units.displayFormat);
    if (m_sortColumn >= 0)
        m_list->horizontalHeader()->setSortIndicator(m_sortColumn, m_descending ? Qt::DescendingOrder
                                                                                 : Qt::AscendingOrder);
    m_list->horizontalHeader()->setSortIndicatorShown(m_sortColumn >= 0);
    // Resetting the model empties the selection without a selectionChanged signal, so the buttons
    // must be updated by hand.
    UpdateCommands();
}

// A click on a new column sorts it descending and a second click on the same one turns it round:
// Tide gives descending, Tide again ascending, then Time descending.
void CDialogSounding::SortBy(int column)
{
    if (column < 0 || column >= ColCount)
        return;
    if (column == m_sortColumn)
        m_descending = !m_descending;
    else {
        m_sortColumn = column;
        m_descending = true;
    }
    LoadRecords();
}

// Returns each selected row once, in ascending order. The selection is a set of ranges in no fixed
// order: ranges 7 to 8 and 2 to 3 give 2, 3, 7, 8.
std::vector<int> CDialogSounding::SelectedRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CDialogSounding::UpdateCommands()
{
    // Adds up the range heights instead of calling SelectedRows, so selecting a very long list
    // does not build a list of row numbers on each change.
    qsizetype selected = 0;
    for (const QItemSelectionRange& range : m_list->selectionModel()->selection())
        selected += range.height();
    Action(ID_EDIT)->setEnabled(selected == 1);
    Action(ID_REMOVE)->setEnabled(selected >= 1);
    Action(ID_UNDO)->setEnabled(m_history.CanUndo());
    Action(ID_REDO)->setEnabled(m_history.CanRedo());
    Action(ID_SELECT_ALL)->setEnabled(!m_records.empty());
}

void CDialogSounding::RedrawMap()
{
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->shellSlots.mapView)
        app->shellSlots.mapView(1025, 0);
}

void CDialogSounding::RedrawAll()
{
    AppServices().NotifyMainFrame(1124, 0);
}

// Clears the flag before redrawing, so a request made during the redraw is kept for the next tick.
void CDialogSounding::OnTimer()
{
    if (!m_redrawPending)
        return;
    m_redrawPending = false;
    RedrawMap();
}

// Editing is offered for a single selected row only, as ID_EDIT would refuse more. The entries
// carry command ids as data, and closing the menu without a choice returns null, so nothing runs.
void CDialogSounding::OnContextMenu(const QPoint& at)
{
    if (!m_list->indexAt(at).isValid())
        return;
    QMenu menu(this);
    if (SelectedRows().size() == 1) {
        QAction* edit = menu.addAction(QStringLiteral("&Edit sounding data..."));
        edit->setData(ID_EDIT);
        menu.setDefaultAction(edit);
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("&Remove selected sounding data..."))->setData(ID_REMOVE);
    if (QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(at)))
        OnCommand(chosen->data().toInt());
}

void CDialogSounding::OnCommand(int id)
{
    switch (id) {
    case ID_EDIT: {
        const std::vector<int> rows = SelectedRows();
        const QModelIndex current = m_list->currentIndex();
        if (rows.size() != 1 || !m_sounding)
            return;
        const int row = current.isValid() && current.row() == rows[0] ? current.row() : rows[0];
        CSoundingRecord* record = m_records[static_cast<size_t>(row)];
        // The copy must be taken before the ping dialog opens, since that works on the live
        // record. It becomes the "before" side of the undo step, and is simply dropped when the
        // dialog is cancelled.
        std::unique_ptr<CSounding> copy(m_sounding->Clone());
        CDialogPing ping(record, m_sounding, this);
        if (ping.exec() != QDialog::Accepted)
            return;
        m_history.RecordSounding(CUndoRedo::NewStepId(), copy.get(), m_sounding);
        LoadRecords();
        RedrawMap();
        return;
    }
    case ID_REMOVE: {
        const std::vector<int> rows = SelectedRows();
        if (rows.empty() || !m_sounding)
            return;
        if (QMessageBox::question(this, QStringLiteral("Tervaloquine Bathovista"),
                                  QStringLiteral("Are you sure you want to delete the selected point(s) from the sounding?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // Taken after the user agrees and before anything is removed, so the undo step can hold
        // the sounding with its points.
        std::unique_ptr<CSounding> copy(m_sounding->Clone());
        {
            SoundingWait wait;
            // Row numbers mean something only while m_records is filled, so they are turned into
            // pointers before it is cleared. Table, array and marked record all let go of the
            // points before RemoveRecords runs, so a repaint cannot reach a removed one. The
            // neutral flags passed to Reset last only until LoadRecords sets the real ones.
            std::vector<CSoundingRecord*> doomed;
            doomed.reserve(rows.size());
            for (int row : rows)
                doomed.push_back(m_records[static_cast<size_t>(row)]);
            m_list->clearSelection();
            m_records.clear();
            m_model->Reset(m_gridCoordinates, false, false, 0);
            m_sounding->SelectRecord(nullptr);
            m_sounding->RemoveRecords(doomed);
        }
        m_history.RecordSounding(CUndoRedo::NewStepId(), copy.get(), m_sounding);
        LoadRecords();
        RedrawMap();
        return;
    }
    case ID_UNDO:
    case ID_REDO: {
        bool done = false;
        {
            SoundingWait wait;
            m_list->clearSelection();
            // The check comes first because Ctrl+Z or Ctrl+Y may arrive with no step to take; done
            // then stays false and nothing is reloaded.
            if (id == ID_UNDO)
                done = m_history.CanUndo() && m_history.Undo();
            else
                done = m_history.CanRedo() && m_history.Redo();
        }
        if (done) {
            RedrawAll();
            LoadRecords();
        }
        UpdateCommands();
        return;
    }
    case ID_SELECT_ALL: {
        m_list->setFocus();
        // Works as a switch: with five of five rows selected the selection is cleared, with four
        // of five all are selected. An empty table never counts as fully selected.
        const std::vector<int> rows = SelectedRows();
        if (!m_records.empty() && rows.size() == m_records.size())
            m_list->clearSelection();
        else
            m_list->selectAll();
        UpdateCommands();
        return;
    }
    case ID_SHOW_ON_MAP: {
        // Uses the current row, the one with the keyboard focus, so with several rows selected it
        // centres on a single point.
        const QModelIndex current = m_list->currentIndex();
        if (!current.isValid() || current.row() >= static_cast<int>(m_records.size()))
            return;
        const CSoundingRecord* record = m_records[static_cast<size_t>(current.row())];
        if (CChartView* chart = MapContext().chartView)
            chart->CenterOn(record->easting, record->northing);
        RedrawAll();
        return;
    }
    case ID_GRID: {
        m_gridCoordinates = !m_gridCoordinates;
        if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->config) {
            // The settings are read, changed in one field and written back whole, so that the
            // other global settings keep their values. The reload then renews the headings and
            // coordinates.
            CGlobalSettings globals;
            app->config->GetGlobals(globals);
            globals.useProjection = m_gridCoordinates ? 1 : 0;
            app->config->SetGlobals(globals);
        }
        LoadRecords();
        return;
    }
    default: return;
    }
}

// Switches the dialog to another sounding; null or the one already shown does nothing. The old
// sounding's marked record is cleared before the pointer changes, as afterwards nothing here
// refers to it. The buttons check that m_sounding is set before calling, which this method relies
// on.
void CDialogSounding::MoveTo(CSounding* other)
{
    if (!other || other == m_sounding)
        return;
    m_sounding->SelectRecord(nullptr);
    m_redrawPending = true;
    m_sounding = other;
    ShowSounding();
    LoadRecords();
}

// Writes the name and comment into the sounding and saves it. A non-zero result from Save shows
// the sounding's error text, but the dialog closes all the same.
void CDialogSounding::accept()
{
    if (m_sounding) {
        m_sounding->name = m_name->text();
        m_sounding->comment = m_comment->text();
        if (m_sounding->Save() != 0)
            QMessageBox::warning(this, windowTitle(), m_sounding->saveError);
        // Unmarks the record before the map is redrawn below, so the redraw runs with no record
        // selected.
        m_sounding->SelectRecord(nullptr);
    }
    m_redrawPending = true;
    if (CSurveyApp* app = CSurveyApp::GetApp(); app && app->config) {
        CGlobalSettings globals;
        app->config->GetGlobals(globals);
        globals.useProjection = m_gridCoordinates ? 1 : 0;
        app->config->SetGlobals(globals);
    }
    RedrawMap();
    QDialog::accept();
}

// Leaves the name and comment fields unread and saves nothing, but still clears the marked record
// and redraws the map, as accept does.
void CDialogSounding::reject()
{
    if (m_sounding)
        m_sounding->SelectRecord(nullptr);
    m_redrawPending = true;
    RedrawMap();
    QDialog::reject();
}
