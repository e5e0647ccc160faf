/*
 * Builds the tables, tool bars and button rows of dialogs from descriptions of their columns and
 * buttons. The same columns, in the same order, have to go to the table set-up, the row filling
 * and the widths, since all three match them by index. The caller sets the table's column count
 * first. Each row carries its object as a number in the user role of its first cell.
 */
#include "foundation/ui/ManagerTable.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <QToolBar>
#include <algorithm>

void SetUpManagerTable(QTableWidget* list, std::span<const ManagerTableColumn> columns)
{
    QStringList titles;
    for (const ManagerTableColumn& c : columns)
        titles << QString::fromLatin1(c.title);
    // The labels come before the loop because they create the header items it aligns. The span
    // must have an entry for each column of the table.
    list->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < list->columnCount(); ++i)
        list->horizontalHeaderItem(i)->setTextAlignment(columns[static_cast<size_t>(i)].alignment);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->verticalHeader()->hide();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The row must exist already, and texts must hold one entry per table column. Calling it again
// replaces the row's items, including the check mark and the object.
void SetManagerRow(QTableWidget* list, int row, const QString* texts, std::span<const ManagerTableColumn> columns,
                   bool visible, quintptr object)
{
    for (int c = 0; c < list->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        item->setTextAlignment(columns[static_cast<size_t>(c)].alignment);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (c == 0) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
            item->setData(Qt::UserRole, QVariant::fromValue(object));
        }
        list->setItem(row, c, item);
    }
}

std::vector<int> SelectedManagerRows(const QTableWidget* list)
{
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order, so the rows are sorted to run from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// With rows 2, 5 and 7 selected, a current row of 5 gives 5, while a current row of 3 is not
// selected and gives 2, the topmost.
int ManagerMarkRow(const QTableWidget* list)
{
    const std::vector<int> rows = SelectedManagerRows(list);
    const int current = list->currentRow();
    if (std::find(rows.begin(), rows.end(), current) != rows.end())
        return current;
    return rows.empty() ? -1 : rows.front();
}

void ToggleSelectAllManagerRows(QTableWidget* list)
{
    const int count = list->rowCount();
    // Without the test for count > 0 an empty table would pass as fully selected, 0 being equal to
    // 0.
    if (count > 0 && static_cast<int>(SelectedManagerRows(list).size()) == count)
        list->clearSelection();
    else if (count == 1)
        list->selectRow(0);
    else
        list->selectAll();
}

QAction* ManagerToolBarAction(const QToolBar* toolBar, int id)
{
    // A separator has no data and reads as 0, so it would match an id of 0 if it were not
    // excluded.
    for (QAction* a : toolBar->actions())
        if (a->data().toInt() == id && !a->isSeparator())
            return a;
    return nullptr;
}

QToolBar* NewManagerToolBar(QWidget* owner, const QString& objectName, std::span<const ManagerToolButton> buttons,
                            const std::function<void(int)>& onCommand)
{
    auto* toolBar = new QToolBar(owner);
    toolBar->setObjectName(objectName);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->setIconSize(QSize(16, 16));
    for (const ManagerToolButton& b : buttons) {
        QAction* action = toolBar->addAction(owner->style()->standardIcon(b.icon), QString::fromLatin1(b.label));
        action->setToolTip(QString::fromLatin1(b.tip));
        action->setData(b.id);
        // The lambda holds its own copies of onCommand and the id, so neither the caller's
        // function object nor the span has to outlive this call. The connection ends with owner.
        QObject::connect(action, &QAction::triggered, owner, [onCommand, id = b.id] { onCommand(id); });
        if (b.groupEnd)
            toolBar->addSeparator();
    }
    return toolBar;
}

void SetManagerColumnWidths(QTableWidget* list, std::span<const ManagerTableColumn> columns, int width)
{
    // Room is kept for the scroll bar, which SetUpManagerTable shows permanently. At width 617 and
    // a bar of 17, a column of 0.25 gets 150 pixels; fractions are cut off.
    const int usable = width - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int i = 0; i < list->columnCount() && i < static_cast<int>(columns.size()); ++i)
        list->setColumnWidth(i, static_cast<int>(usable * columns[static_cast<size_t>(i)].width));
}

// The row and its new buttons have no parent yet; the caller has to add the row to the dialog's
// layout, which adopts them. Auto-default is off so that Enter pressed elsewhere in the dialog
// does not trigger either button.
QHBoxLayout* NewManagerButtonRow(QDialog* dialog, QLabel* helpLink, const QIcon& okIcon, const QIcon& cancelIcon)
{
    auto* row = new QHBoxLayout;
    row->addWidget(helpLink);
    row->addStretch();
    auto* ok = new QPushButton(okIcon, QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(cancelIcon, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}
