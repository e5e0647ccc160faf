/*
 * Lists the project's comments in a table and runs commands on them. Toolbar, context menu, keys
 * and double-click all lead to OnCommand, which clones the list, changes the live comments,
 * records the clone as an undo step and has Fill rebuild the table. Rows refer to comments through
 * keys in m_rowObjects, which CommentOf resolves. Selection changes merely set a flag; a timer
 * then lets ShowSelection mark the comments and move the chart. m_filling mutes the table's
 * signals during a rebuild. The comment list has to outlive the dialog, as the destructor still
 * uses it.
 */
#include "project/ui/DialogComments.h"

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

#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "foundation/HelperText.h"
#include "foundation/ui/ManagerTable.h"
#include "geodesy/Cfg.h"
#include "geodesy/ui/DialogImages.h"
#include "project/Comments.h"
#include "project/UndoRedo.h"
#include "project/ui/DialogComment.h"
#include "project/ui/ProjectDialogHooks.h"
#include "project/ui/ProjectHelpLink.h"

namespace {

// The order is tied to the texts array in Fill, which is indexed by column. The widths are shares
// that add up to 1.
const ManagerTableColumn kCommentsColumns[] = {
    {"Comment Text", 0.2, Qt::AlignLeft | Qt::AlignVCenter},
    {"Easting", 0.2, Qt::AlignRight | Qt::AlignVCenter},
    {"Northing", 0.2, Qt::AlignRight | Qt::AlignVCenter},
    {"Longitude", 0.2, Qt::AlignRight | Qt::AlignVCenter},
    {"Latitude", 0.2, Qt::AlignRight | Qt::AlignVCenter},
};

// The ids are the cases of OnCommand. UpdateCommands looks the buttons up by the same ids, so an
// entry dropped here has to go there too.
const ManagerToolButton kCommentsButtons[] = {
    {CDialogComments::ID_EDIT, "Edit the selected comment", "Edit", QStyle::SP_FileDialogDetailedView, false},
    {CDialogComments::ID_ADD, "Add a new comment to the map", "Add", QStyle::SP_FileDialogNewFolder, false},
    {CDialogComments::ID_REMOVE, "Remove the selected comment from the map", "Remove", QStyle::SP_TrashIcon, false},
    {CDialogComments::ID_TOGGLE, "Toggle visibility of the selected comment(s)", "Toggle", QStyle::SP_DialogResetButton,
     true},
    {CDialogComments::ID_UNDO, "Undo", "Undo", QStyle::SP_ArrowBack, false},
    {CDialogComments::ID_REDO, "Redo", "Redo", QStyle::SP_ArrowForward, true},
    {CDialogComments::ID_SELECT_ALL, "Select All Items", "Select", QStyle::SP_DialogApplyButton, false},
};

} // namespace

CDialogComments::CDialogComments(CComments* comments, CCfg* cfg, CConfiguration* configuration, QWidget* parent)
    : QDialog(parent), m_comments(comments), m_cfg(cfg), m_configuration(configuration),
      m_history(std::make_unique<CUndoRedo>())
{
    setObjectName(QStringLiteral("CDialogComments"));
    setWindowTitle(QStringLiteral("Tervaloquine Bathovista - Comment Manager"));
    resize(700, 460);
    auto* top = new QVBoxLayout(this);
    m_toolBar = NewManagerToolBar(this, QStringLiteral("1195"), kCommentsButtons, [this](int id) { OnCommand(id); });
    top->addWidget(m_toolBar);

    m_list = new QTableWidget(0, static_cast<int>(std::size(kCommentsColumns)));
    m_list->setObjectName(QString::number(IDC_LIST));
    SetUpManagerTable(m_list, kCommentsColumns);
    SetManagerColumnWidths(m_list, kCommentsColumns, 660);
    top->addWidget(m_list, 1);

    auto* note = new QLabel(QStringLiteral(
        "Use the comment editor to modify or remove multiple comments add once, or to toggle visibility of multiple "
        "comments. It can also be used to add new comments"));
    note->setWordWrap(true);
    top->addWidget(note);
    top->addLayout(NewManagerButtonRow(this, NewProjectHelpLink(
        this, QStringLiteral("Click here for detailed documentation on how comments can be used in Bathovista."),
        QStringLiteral("adding-comments")), DialogButtonImage(351), DialogButtonImage(350)));

    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { OnItemChanged(item); });
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        // Rebuilding the table changes the selection too; without this test each Fill would move
        // the chart.
        if (m_filling)
            return;
        m_selectionPending = true;
        UpdateCommands();
    });
    // The cell does not matter: OnCommand works from the selection and edits only when exactly one
    // row is selected.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnCommand(ID_EDIT); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { OnContextMenu(at); });

    Fill();
    m_timer = new QTimer(this);
    // Looks at the flag every 100 ms, so a selection dragged over many rows leads to few chart
    // moves instead of one for each signal.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_selectionPending)
            ShowSelection();
    });
    m_timer->start(100);
}

CDialogComments::~CDialogComments()
{
    // The order counts: the timer stops before the table is emptied, and m_filling keeps the
    // selection signal from updating commands meanwhile. With no rows left, ShowSelection has
    // nothing to mark again after clearing.
    m_timer->stop();
    m_filling = true;
    m_list->clearSelection();
    m_list->setRowCount(0);
    ShowSelection();   // clears every selected mark
}

QAction* CDialogComments::Action(int id) const
{
    return ManagerToolBarAction(m_toolBar, id);
}

bool CDialogComments::CanUndo() const
{
    return m_history->CanUndo();
}

// Column 0 carries the key, so a row without that item gives null. Callers test the result before
// using it.
CComment* CDialogComments::CommentOf(int row) const
{
    const QTableWidgetItem* item = m_list->item(row, 0);
    return item ? m_rowObjects.At(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

std::vector<int> CDialogComments::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Qt does not promise an order for selected rows. Sorting makes front() the topmost row and
    // lets ShowSelection work downwards.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Prefers the current row if it is selected, otherwise the topmost one: with rows 2 and 5
// selected, current 5 gives 5 and current 3 gives 2. No selection gives -1.
int CDialogComments::MarkRow() const
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return -1;
    const int current = m_list->currentRow();
    return std::find(rows.begin(), rows.end(), current) != rows.end() ? current : rows.front();
}

// Rebuilds every row from the comment list. The selection is lost on the way, so a command that
// wants to keep it must select again afterwards, as ID_TOGGLE does.
void CDialogComments::Fill()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Setting items and ticks emits itemChanged; the flag stops OnItemChanged from treating these
    // as the user's ticks.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_rowObjects.Clear();
    m_list->clearContents();
    m_list->setRowCount(0);
    CUnitsSettings units;
    if (m_configuration)
        m_configuration->GetUnits(units);
    if (m_comments) {
        const auto& all = m_comments->Elements();
        // The rows must exist before setItem can place anything in them.
        m_list->setRowCount(static_cast<int>(all.size()));
        int row = 0;
        for (CComment* c : all) {
            double northing = 0.0, easting = 0.0;
            // Without m_cfg both grid columns read 0.000. The call returns northing first, while
            // the table shows easting first.
            if (m_cfg)
                m_cfg->WGS84ToMap(c->latitude, c->longitude, northing, easting);
            QString lon, lat;
            FormatLongitude(c->longitude, units.displayFormat, lon);
            FormatLatitude(c->latitude, units.displayFormat, lat);
            const QString texts[] = {c->text, QString::asprintf("%.3lf", easting), QString::asprintf("%.3lf", northing),
                                     lon, lat};
            for (int col = 0; col < m_list->columnCount(); ++col) {
                auto* item = new QTableWidgetItem(texts[col]);
                // Leaving out the editable flag keeps the text read-only in the table; it changes
                // through the comment editor.
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                if (col == 0) {
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(c->visible ? Qt::Checked : Qt::Unchecked);
                    // The key belongs to the current filling: m_rowObjects was cleared above, so a
                    // key kept from before must not be used again.
                    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<quintptr>(m_rowObjects.Add(c))));
                }
                m_list->setItem(row, col, item);
            }
            ++row;
        }
    }
    m_list->setUpdatesEnabled(true);
    m_filling = false;
    UpdateCommands();
    QApplication::restoreOverrideCursor();
}

// Runs after selection changes and at the end of Fill. A command therefore has to record its undo
// step before calling Fill, or Undo would stay disabled.
void CDialogComments::UpdateCommands()
{
    const size_t selected = SelectedRows().size();
    Action(ID_EDIT)->setEnabled(selected == 1);
    Action(ID_ADD)->setEnabled(true);
    Action(ID_REMOVE)->setEnabled(selected >= 1);
    Action(ID_TOGGLE)->setEnabled(selected >= 1);
    Action(ID_UNDO)->setEnabled(m_history->CanUndo());
    Action(ID_REDO)->setEnabled(m_history->CanRedo());
    Action(ID_SELECT_ALL)->setEnabled(m_list->rowCount() > 0);
}

void CDialogComments::ShowSelection()
{
    m_selectionPending = false;
    if (!m_comments)
        return;
    m_comments->SetSelected(nullptr);
    // Goes through the rows from top to bottom and centres on each, so the last one decides the
    // view: with rows 1, 4 and 7 selected, the chart ends at 7. All of them are marked selected.
    for (int row : SelectedRows())
        if (CComment* c = CommentOf(row)) {
            if (ProjectDialogHooks().centerOnGeo)
                ProjectDialogHooks().centerOnGeo(c->latitude, c->longitude);
            c->selected = true;
        }
    if (ProjectDialogHooks().mapView)
        ProjectDialogHooks().mapView(1124);
}

void CDialogComments::OnItemChanged(QTableWidgetItem* item)
{
    // Ticks exist in column 0 alone. The row already shows the new state, so the chart is redrawn
    // without rebuilding the table.
    if (m_filling || !item || item->column() != 0)
        return;
    CComment* c = CommentOf(item->row());
    if (!c)
        return;
    c->visible = item->checkState() == Qt::Checked;
    RedrawMapView();
}

void CDialogComments::OnContextMenu(const QPoint& at)
{
    if (!m_list->indexAt(at).isValid())
        return;
    QMenu menu(this);
    const auto add = [&menu](const char* text, int id) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setData(id);
        return a;
    };
    // Edit and Add are offered for exactly one selected row; the other branch has just the
    // commands that work on several.
    if (SelectedRows().size() == 1) {
        menu.setDefaultAction(add("&Edit Comment...", ID_EDIT));
        add("&Add Comment...", ID_ADD);
        add("&Remove Comment...", ID_REMOVE);
        menu.addSeparator();
        add("&Toggle Visibility", ID_TOGGLE);
    } else {
        add("&Remove Comments...", ID_REMOVE);
        menu.addSeparator();
        add("&Toggle Visibility", ID_TOGGLE);
    }
    // The point is in viewport coordinates, below the header, so it is the viewport that maps it.
    // Dismissing the menu returns null and runs nothing.
    if (QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(at)))
        OnCommand(chosen->data().toInt());
}

// Enter edits the selected comment here instead of pressing the dialog's default button. Z and Y
// without Ctrl leave id at 0 and go on to QDialog, as does Escape, which closes the window.
void CDialogComments::keyPressEvent(QKeyEvent* event)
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

// The editor writes to the comment on OK alone, so false means that it is unchanged.
bool CDialogComments::EditComment(CComment* comment)
{
    CDialogComment dialog(comment, m_comments, m_cfg, m_configuration, this);
    return dialog.exec() == QDialog::Accepted;
}

void CDialogComments::OnCommand(int id)
{
    if (!m_comments)
        return;
    const std::vector<int> rows = SelectedRows();
    // Shared ending of the commands that change comments. The clone from before the change and the
    // live list make one step, however many comments were touched; recording comes before Fill so
    // that Undo is enabled at once.
    const auto done = [this](const CComments* before) {
        m_history->RecordComments(CUndoRedo::NewStepId(), before, m_comments);
        Fill();
        RedrawMapView();
        RefreshProjectTree();
    };
    switch (id) {
    case ID_ADD: {
        double lat = 0.0, lon = 0.0;
        // A new comment starts at the vessel's position; without the hook or a position the
        // command ends before the editor opens.
        if (!ProjectDialogHooks().vesselPosition || !ProjectDialogHooks().vesselPosition(lat, lon))
            return;
        std::unique_ptr<CComments> before(m_comments->Clone());
        auto comment = std::make_unique<CComment>();
        comment->latitude = lat;
        comment->longitude = lon;
        // Until release() the pointer owns the new comment, so cancelling frees it here.
        if (!EditComment(comment.get()))
            return;
        CComment* added = comment.release();
        m_comments->Add(added);
        // The list owns the comment once it holds it. If Add did not take it, it is deleted here
        // and no step is recorded.
        if (!m_comments->Contains(added)) {
            delete added;
            return;
        }
        done(before.get());
        return;
    }
    case ID_EDIT: {
        CComment* c = rows.size() == 1 ? CommentOf(MarkRow()) : nullptr;
        if (!c)
            return;
        // Cloned before the editor opens, because OK writes straight into the live comment. After
        // Cancel the clone is simply dropped.
        std::unique_ptr<CComments> before(m_comments->Clone());
        if (EditComment(c))
            done(before.get());
        return;
    }
    case ID_REMOVE: {
        if (rows.empty())
            return;
        // Held by their lifetime across the question.
        std::vector<CLifetimeWatch<CComment>> held;
        for (int row : rows)
            if (CComment* c = CommentOf(row))
                held.emplace_back(c);
        std::vector<CComment*> doomed;
        if (QMessageBox::question(this, windowTitle(),
                                  QStringLiteral("Are you sure you want to delete the selected comment from the comment list?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        // The question runs an event loop, during which comments may disappear. Only those still
        // alive afterwards are removed, and the clone is taken after the answer so that it matches
        // the list just before the removal.
        for (const auto& h : held)
            if (CComment* c = h.Get())
                doomed.push_back(c);
        std::unique_ptr<CComments> before(m_comments->Clone());
        for (CComment* c : doomed)
            m_comments->Remove(c);
        done(before.get());
        return;
    }
    case ID_TOGGLE: {
        if (rows.empty())
            return;
        std::unique_ptr<CComments> before(m_comments->Clone());
        // Each comment flips on its own: visible, hidden, visible becomes hidden, visible, hidden.
        for (int row : rows)
            if (CComment* c = CommentOf(row))
                c->visible = !c->visible;
        done(before.get());
        // Fill dropped the selection, but toggling leaves the order alone, so the old row numbers
        // still fit. NoUpdate moves the current cell without disturbing the rows selected so far.
        for (int row : rows)
            if (row < m_list->rowCount()) {
                m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
                m_list->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
            }
        return;
    }
    case ID_SELECT_ALL:
        m_list->setFocus();
        // Works as a switch: 3 of 3 rows selected clears the selection, 2 of 3 selects all.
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
        // A step that is unavailable or fails leaves the table as it is. The cursor is restored
        // before the result is looked at, so both outcomes get it back.
        const bool ok = id == ID_UNDO ? m_history->CanUndo() && m_history->Undo() : m_history->CanRedo() && m_history->Redo();
        QApplication::restoreOverrideCursor();
        if (!ok)
            return;
        // The rows must be rebuilt after a step, since the list may now hold different comments
        // from those the keys were made for.
        Fill();
        RedrawMapView();
        RefreshProjectTree();
        return;
    }
    default: return;
    }
}
