/*
 * Lists the project's raw data files with their figures and runs commands on the selected ones.
 * Buttons, menu entries, keys and double clicks all go through OnCommand. Each row keeps a key,
 * and FileOf turns it into a file through m_shown, so a destroyed file reads as null. Selection
 * changes only raise a flag; the timer first brings the list up to date, by Refill or
 * UpdateFigures, and then passes a flagged selection on to the map. Message boxes and dialogs run
 * their own event loop, so the timer keeps ticking behind them, and files needed after such a wait
 * are held by lifetime watches.
 */
#include "acquisition/ui/DialogFiles.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>

#include "BathovistaVersion.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/RawData.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/ui/DialogAnalyze.h"
#include "acquisition/ui/DialogText.h"
#include "foundation/ui/ManagerTable.h"
#include "foundation/AppServices.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"

using namespace dlgtext;

namespace {

const QString kFilesCaption = QStringLiteral(BV_WINDOW_TITLE);

// The numbers are shares of the list's width and add up to 1: 0.2 + 4 * 0.15 + 2 * 0.1. The order
// must match the texts RowTexts returns, and the first column must stay the name, since its item
// also holds the check box and the row's key.
const ManagerTableColumn kColumns[] = {
    {"File Name", 0.2, Qt::AlignLeft | Qt::AlignVCenter},
    {"Date", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Time", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Records", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"File Size", 0.15, Qt::AlignRight | Qt::AlignVCenter},
    {"Echogram", 0.1, Qt::AlignCenter},
    {"Tracing", 0.1, Qt::AlignCenter},
};

// A separator stands between every two buttons.
const ManagerToolButton kButtons[] = {
    {CDialogFiles::ID_ANALYZE, "Analyze file contents", "Analyze\nFile", QStyle::SP_FileDialogContentsView, true},
    {CDialogFiles::ID_DELETE, "Delete selected file(s)", "Delete\nFile", QStyle::SP_TrashIcon, true},
    {CDialogFiles::ID_SELECT_ALL, "Select All Items", "Select\nAll", QStyle::SP_DialogApplyButton, true},
    {CDialogFiles::ID_TOGGLE, "Toggle selected file(s) visibility", "Toggle\nVisibility", QStyle::SP_DialogResetButton, true},
    {CDialogFiles::ID_EXPORT_HYPACK, "Export Raw Data Files", "Export\nHYPACK", QStyle::SP_DialogSaveButton, true},
    {CDialogFiles::ID_EXPORT_SEGY, "Export Raw Data Files", "Export\nSEG-Y", QStyle::SP_DialogSaveButton, true},
    {CDialogFiles::ID_EXPORT_XTF, "Export raw data in Triton Extended Format", "Export\nXTF", QStyle::SP_DialogSaveButton, true},
    {CDialogFiles::ID_EXPORT_SAMPLES, "Export return envelope samples as CSV", "Export\nSamples", QStyle::SP_DialogSaveButton, false},
};

} // namespace

QString CDialogFiles::FormatKB(std::uint64_t bytes)
{
    // Rounds up without adding to bytes first, which could overflow near the top of the range: 0
    // gives 0, 1 gives 1, 1024 gives 1 and 1025 gives 2.
    const std::uint64_t kb = bytes / 1024 + (bytes % 1024 ? 1 : 0);
    // A fixed locale groups digits the same way on every system: 1234567 KB reads "1,234,567 KB".
    QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(static_cast<qulonglong>(kb)) + QStringLiteral(" KB");
}

CDialogFiles::CDialogFiles(CRawDataFiles* files, CGlobalOptions* options, const CCfg* cfg, QWidget* parent)
    : QDialog(parent), m_files(files), m_options(options), m_cfg(cfg)
{
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Raw Data File Manager"));
    resize(820, 460);
    auto* top = new QVBoxLayout(this);

    m_toolBar = NewManagerToolBar(this, QStringLiteral("1191"), kButtons, [this](int id) { OnCommand(id); });
    top->addWidget(m_toolBar);

    m_list = Named(new QTableWidget(0, static_cast<int>(std::size(kColumns))), 1452);
    SetUpManagerTable(m_list, kColumns);
    top->addWidget(m_list, 1);

    auto* note = new QLabel(QStringLiteral(
        "Use the Raw Data File Manager to quickly perform actions on one or multiple files. You can also access "
        "special exporting functions here (exporting as RAW files)."));
    note->setWordWrap(true);
    top->addWidget(note);
    auto* link = Named(new QLabel(QStringLiteral("<a href=\"help:raw-data-file-manager\">Help on this window</a>")),
                       1378);
    link->setOpenExternalLinks(true);
    top->addWidget(link);

    // Keys of the manager.
    auto key = [this](const QKeySequence& sequence, int id) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, [this, id] { OnCommand(id); });
    };
    // The keys call OnCommand directly and not through the tool bar's actions, so a command can
    // arrive while its button is greyed. The commands therefore check the selection themselves.
    key(QKeySequence(Qt::CTRL | Qt::Key_A), ID_SELECT_ALL);
    key(QKeySequence(Qt::Key_Delete), ID_DELETE);

    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { OnItemChanged(item); });
    // Only the flag is raised here. Dragging over many rows gives many signals, but the map is
    // redrawn for them at most once per tick.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        m_selectionChanged = true;
        UpdateToolBar();
    });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnCommand(ID_ANALYZE); });
    // A scroll area reports this position in viewport coordinates, so it is mapped through the
    // viewport and not the list, which would be off by the header's height. The menu can go after
    // exec, since the chosen command has run by then.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        menu->exec(m_list->viewport()->mapToGlobal(at));
        delete menu;
    });

    Fill();
    UpdateToolBar();
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_timer->start(100);
}

CDialogFiles::~CDialogFiles() = default;

CRawDataFile* CDialogFiles::FileOf(int row) const
{
    // The key sits in the first column's item; a row number out of range has no item and gives
    // null.
    const QTableWidgetItem* item = m_list->item(row, 0);
    if (!item)
        return nullptr;
    return m_shown.At(item->data(Qt::UserRole).value<quintptr>());
}

bool CDialogFiles::Stale() const
{
    if (!m_files)
        return false;
    // Compared place by place, so a changed order counts as stale too. A destroyed file reads as
    // null in m_shown and so differs from the file now listed in its place.
    const auto& files = m_files->Files();
    if (files.size() != m_shown.Size())
        return true;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (m_shown.At(i) != files[i])
            return true;
    return false;
}

std::vector<CLifetimeWatch<CRawDataFile>> CDialogFiles::SelectedFiles() const
{
    std::vector<CLifetimeWatch<CRawDataFile>> held;
    // Rows whose file is already destroyed are left out, so the result can be shorter than the
    // selection.
    for (int row : SelectedRows())
        if (CRawDataFile* file = FileOf(row))
            held.emplace_back(file);
    return held;
}

bool CDialogFiles::Recording() const
{
    if (!m_options)
        return false;
    // The switch is copied out and the lock released at once, so it is never held while a caller
    // shows a message box. The answer may be out of date soon after, which is why Delete asks
    // twice.
    m_options->Lock();
    const bool recording = m_options->recording != 0;
    m_options->Unlock();
    return recording;
}

void CDialogFiles::Refill()
{
    // Selection and current row must be taken before Fill, which empties the rows and m_shown.
    // They are kept as files because row numbers can shift: if row 0 leaves, the file selected in
    // row 2 is found again in row 1.
    const std::vector<CLifetimeWatch<CRawDataFile>> selected = SelectedFiles();
    const CLifetimeWatch<CRawDataFile> current(m_list->currentRow() >= 0 ? FileOf(m_list->currentRow()) : nullptr);
    // Emptying the rows and selecting them again can emit itemSelectionChanged, whose handler
    // raises the flag. The earlier value is saved here, and the flag is set anew at the end.
    const bool pending = m_selectionChanged;
    Fill();
    QItemSelection selection;
    std::size_t kept = 0;
    int currentRow = -1;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const CRawDataFile* file = FileOf(row);
        if (!file)
            continue;
        if (std::any_of(selected.begin(), selected.end(), [file](const auto& s) { return s.Get() == file; })) {
            // Rows are gathered first and applied in one select call below, from the first column
            // to the last so that they count as whole rows.
            selection.select(m_list->model()->index(row, 0), m_list->model()->index(row, m_list->columnCount() - 1));
            ++kept;
        }
        // Without a current row the watch is null and matches nothing, since file is not null
        // here.
        if (current.Get() == file)
            currentRow = row;
    }
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves only the current cell; the selection just restored stays as it is.
    if (currentRow >= 0)
        m_list->selectionModel()->setCurrentIndex(m_list->model()->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    // The map's highlight follows the selection only when a selected file has gone.
    m_selectionChanged = pending || kept != selected.size();
    UpdateToolBar();
}

QAction* CDialogFiles::Action(int id) const
{
    return ManagerToolBarAction(m_toolBar, id);
}

std::vector<int> CDialogFiles::SelectedRows() const
{
    return SelectedManagerRows(m_list);
}

CDialogFiles::Figures CDialogFiles::FiguresOf(const CRawDataFile* file)
{
    return {file->GetRecordCount(), file->GetFileSize(), FileExists(CRawDataFile::BinPathOf(file->path))};
}

QStringList CDialogFiles::RowTexts(const CRawDataFile* file, const Figures& figures) const
{
    QString date, time;
    const std::int64_t first = file->GetFirstTime();
    // With no positive first time, or no m_cfg, the date and time cells stay empty.
    if (m_cfg && first > 0) {
        m_cfg->FormatDateShort(first, date, false);
        m_cfg->FormatTime(first, time, false);
    }
    return {
        file->name,
        date,
        time,
        FormatLong("%ld", static_cast<long>(figures.records)),
        FormatKB(figures.bytes),
        figures.echogram ? QStringLiteral("YES") : QStringLiteral("NO"),
        file->HasRecordType(RAWDATA_TRACE) ? QStringLiteral("YES") : QStringLiteral("NO"),
    };
}

void CDialogFiles::Fill()
{
    // Filling the cells emits itemChanged. The flag makes OnItemChanged ignore it, as it would
    // otherwise treat the check boxes being set up as clicks by the user.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_list->clearContents();
    m_list->setRowCount(0);
    // Both containers are cleared and filled in step, because a row's key serves as index into
    // each. Clearing one alone would pair files with another row's figures.
    m_shown.Clear();
    m_figures.clear();
    if (m_files) {
        const auto& files = m_files->Files();
        m_list->setRowCount(static_cast<int>(files.size()));
        int row = 0;
        for (CRawDataFile* file : files) {
            const quintptr key = m_shown.Add(file);
            m_figures.push_back(FiguresOf(file));
            const QStringList texts = RowTexts(file, m_figures.back());
            SetManagerRow(m_list, row, texts.constData(), kColumns, file->visible, key);
            ++row;
        }
    }
    m_list->setUpdatesEnabled(true);
    m_filling = false;
    SizeColumns();
}

void CDialogFiles::UpdateFigures()
{
    // In place: the rows, their selection and the scrolled position stay as they are.
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const CRawDataFile* file = FileOf(row);
        if (!file)
            continue;
        // The key is read from the item, as in FileOf, and picks the figures last shown for this
        // row.
        const auto key = static_cast<std::size_t>(m_list->item(row, 0)->data(Qt::UserRole).value<quintptr>());
        const Figures now = FiguresOf(file);
        // Unchanged figures end the work here, so a quiet tick builds no texts and touches no
        // cells.
        if (key >= m_figures.size() || m_figures[key] == now)
            continue;
        m_figures[key] = now;
        const QStringList texts = RowTexts(file, now);
        // Starts at 1 because the name in column 0 does not depend on the figures. The itemChanged
        // signals from these cells are dropped in OnItemChanged, which looks at column 0 only.
        for (int c = 1; c < m_list->columnCount(); ++c)
            if (QTableWidgetItem* item = m_list->item(row, c); item && item->text() != texts[c])
                item->setText(texts[c]);
    }
}

void CDialogFiles::SizeColumns()
{
    // With the scroll bar shown at the style's width, the last two terms cancel and the viewport's
    // width remains. A width of 700 gives the name about 140 and the date about 105; fractions are
    // cut off, so the columns do not add up to more than the width.
    const int width = m_list->viewport()->width() + m_list->verticalScrollBar()->width() -
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < m_list->columnCount(); ++c)
        m_list->setColumnWidth(c, static_cast<int>(width * kColumns[c].width));
}

void CDialogFiles::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    SizeColumns();
}

void CDialogFiles::UpdateToolBar()
{
    // Analysing needs exactly one row, deleting and toggling at least one. Select all and the
    // exports are left as they are.
    const std::size_t selected = SelectedRows().size();
    Action(ID_ANALYZE)->setEnabled(selected == 1);
    Action(ID_DELETE)->setEnabled(selected >= 1);
    Action(ID_TOGGLE)->setEnabled(selected >= 1);
}

void CDialogFiles::OnItemChanged(QTableWidgetItem* item)
{
    // Passes only changes in the check box column that do not come from Fill.
    if (m_filling || !item || item->column() != 0)
        return;
    CRawDataFile* file = FileOf(item->row());
    if (!file)
        return;
    const std::uint8_t visible = item->checkState() == Qt::Checked ? 1 : 0;
    // The signal also comes for changes other than the check mark; without a new state there is no
    // redraw.
    if (file->visible == visible)
        return;
    file->visible = visible;
    AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
}

void CDialogFiles::OnTimer()
{
    if (!m_files)
        return;
    // The list is brought up to date before the selection is read, so the rows below stand for the
    // project's present files.
    if (Stale())
        Refill();
    else
        UpdateFigures();
    if (!m_selectionChanged)
        return;
    m_selectionChanged = false;
    // The old highlight is taken off all files first, then set again on the selected ones.
    m_files->SetSelected(nullptr);
    // The extent starts inside out, so the first position replaces all four values. Files spanning
    // eastings 100 to 200 and 150 to 400 together give 100 to 400.
    double minE = DBL_MAX, minN = DBL_MAX, maxE = -DBL_MAX, maxN = -DBL_MAX;
    const std::vector<int> rows = SelectedRows();
    for (int row : rows) {
        CRawDataFile* file = FileOf(row);
        if (!file)
            continue;
        file->GetGridExtent(minE, minN, maxE, maxN);
        file->selected = 1;
    }
    // An extent that nothing widened (files of two positions or fewer) leaves the chart alone.
    if (!rows.empty() && zoomToExtent && minE != DBL_MAX && maxE != -DBL_MAX)
        zoomToExtent(minE, minN, maxE, maxN);
    // Sent for an empty selection as well, so that the map drops the earlier highlight.
    AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
}

QMenu* CDialogFiles::BuildContextMenu()
{
    // The caller deletes the menu after use; failing that, the dialog does so as its parent.
    auto* menu = new QMenu(this);
    const std::size_t selected = SelectedRows().size();
    auto add = [this, menu](const QString& text, int id) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    if (selected == 1) {
        add(QStringLiteral("&Analyze File..."), ID_ANALYZE);
        menu->addSeparator();
    }
    // Removal and toggling are offered even with nothing selected; both commands then return
    // without doing anything.
    add(selected == 1 ? QStringLiteral("&Remove File...") : QStringLiteral("&Remove Files..."), ID_DELETE);
    menu->addSeparator();
    add(QStringLiteral("Toggle Visibility"), ID_TOGGLE);
    return menu;
}

void CDialogFiles::OnCommand(int id)
{
    if (!m_files)
        return;
    switch (id) {
    case ID_ANALYZE: {
        const int row = m_list->currentRow();
        // The current row need not be selected: a Ctrl+click can deselect the row and leave it
        // current. Both are required, so a file that is not highlighted is never opened.
        if (row < 0 || !m_list->selectionModel()->isRowSelected(row, QModelIndex()))
            return;
        CRawDataFile* file = FileOf(row);
        if (!file)
            return;
        // The analyser holds the file by its lifetime: the recording it shows may stop empty and
        // leave the project while it is open.
        if (runAnalyze) {
            runAnalyze(file, this);
        } else {
            CDialogAnalyze dialog(file, m_cfg, this);
            dialog.exec();
        }
        return;
    }
    case ID_DELETE: Delete(); return;
    case ID_TOGGLE: Toggle(); return;
    case ID_SELECT_ALL: SelectAll(); return;
    case ID_EXPORT_HYPACK: Export(QStringLiteral("CDialogExportHypack"), QStringLiteral("Export HYPACK")); return;
    case ID_EXPORT_SEGY: Export(QStringLiteral("CDialogExportSegY"), QStringLiteral("Export SEG-Y")); return;
    case ID_EXPORT_XTF: Export(QStringLiteral("CDialogExportXtf"), QStringLiteral("Export XTF")); return;
    case ID_EXPORT_SAMPLES: Export(QStringLiteral("CDialogExportEnvelope"), QStringLiteral("Export Samples")); return;
    default: return;
    }
}

void CDialogFiles::Delete()
{
    if (SelectedRows().empty())
        return;
    const QString refused = QStringLiteral("Failed to remove raw data files. Please stop recording before deleting "
                                           "any raw data files.");
    if (Recording()) {
        // The file being recorded must survive: deleting it would lose the survey under way.
        QMessageBox::warning(this, kFilesCaption, refused);
        return;
    }
    // Held across the box by their lifetime: while it is open a timed recording may start, or
    // stop empty and leave the project, and the list is shown anew.
    const std::vector<CLifetimeWatch<CRawDataFile>> doomed = SelectedFiles();
    // No is the default button, so pressing Enter by habit deletes nothing.
    if (QMessageBox::question(this, kFilesCaption,
                              QStringLiteral("Are you sure you want to delete the selected raw data file(s) ?\nIt "
                                             "is not possible to recover the data once it has been deleted."),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // A recording that started while the question was open.
    if (Recording()) {
        QMessageBox::warning(this, kFilesCaption, refused);
        return;
    }
    // RAW, BIN and edited copy from disk, then the file itself; a file that cannot be deleted stays.
    QStringList failures;
    // A file that left the project during the question gives null here and is skipped. One failure
    // does not stop the others; its reason is collected for a single message at the end.
    for (const auto& held : doomed)
        if (CRawDataFile* file = held.Get())
            if (QString why; !m_files->DeleteFile(file, &why))
                failures << why;
    Fill();
    // Emptying the list may have raised the flag; it is lowered so that the next tick does not
    // take this for a choice by the user.
    m_selectionChanged = false;
    UpdateToolBar();
    AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
    AppServices().NotifyMainFrame(UM_REFRESH_PROJECT, 0);
    if (!failures.isEmpty())
        QMessageBox::warning(this, kFilesCaption, failures.join(QLatin1Char('\n')));
}

void CDialogFiles::Toggle()
{
    const std::vector<CLifetimeWatch<CRawDataFile>> held = SelectedFiles();
    if (held.empty())
        return;
    for (const auto& h : held)
        if (CRawDataFile* file = h.Get()) {
            // Each file is flipped on its own, so a mixed selection stays mixed: visible and
            // hidden become hidden and visible.
            file->visible = file->visible ? 0 : 1;
            file->SetModified(true);
        }
    // Puts the new check marks on show and keeps the same files selected, so a second toggle
    // undoes the first.
    Refill();
    AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
    AppServices().NotifyMainFrame(UM_REFRESH_PROJECT, 0);
}

void CDialogFiles::SelectAll()
{
    const int count = m_list->rowCount();
    // When every row is already selected the command clears the selection, so repeating it
    // switches between all and none. An empty list goes to the other branch, where it has no
    // effect.
    if (count > 0 && static_cast<int>(SelectedRows().size()) == count) {
        m_list->clearSelection();
    } else {
        m_list->selectAll();
        // selectAll does not set a current row, which the analyse command needs. With one row its
        // button is enabled, so that row is made current; with more rows analysing is off anyway.
        if (count == 1)
            m_list->selectionModel()->setCurrentIndex(m_list->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    }
    UpdateToolBar();
}

void CDialogFiles::Export(const QString& className, const QString& what)
{
    // Every name ends with a semicolon, the last one too. With nothing selected the string is
    // empty and the export is still started.
    QString names;
    for (int row : SelectedRows())
        if (CRawDataFile* file = FileOf(row))
            names += file->name + QLatin1Char(';');
    if (runExport) {
        runExport(className, what, names, this);
        return;
    }
    QMessageBox box(QMessageBox::Information, kFilesCaption, QStringLiteral("%1: not available yet.").arg(what), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("NotAvailableYet"));
    // The box carries the class name of the export asked for, so the request can be read from it
    // whichever button led here.
    box.setProperty("request", className);
    box.exec();
}

void CDialogFiles::done(int result)
{
    // Accepting, rejecting and closing the window all end here. The timer stops first, since a
    // later tick could mark files as selected again after the highlight has been removed.
    m_timer->stop();
    if (m_files)
        m_files->SetSelected(nullptr);
    AppServices().NotifyMainFrame(UM_REDRAW_MAP, 0);
    QDialog::done(result);
}
