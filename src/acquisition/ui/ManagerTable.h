#pragma once
// The list of the file managers (raw data files, sounding sets): one row an object, its first cell
// carrying a visibility check box and the object, whole rows selected, nothing edited in place.
#include <QString>
#include <QtGlobal>
#include <span>
#include <vector>

class QAction;
class QTableWidget;
class QToolBar;

struct ManagerTableColumn {
    const char* title;
    double width;   // share of the list's width
    Qt::Alignment alignment;
};

// Titles and alignments of the columns and the manager's selection and look.
void SetUpManagerTable(QTableWidget* list, std::span<const ManagerTableColumn> columns);
// One row: a cell a column, the first one checkable (checked when visible) and holding the object.
void SetManagerRow(QTableWidget* list, int row, const QString* texts, std::span<const ManagerTableColumn> columns,
                   bool visible, quintptr object);
// The selected rows in ascending order.
std::vector<int> SelectedManagerRows(const QTableWidget* list);
// The row a command on one object acts on: the current row when it is selected, else the first
// selected row; -1 when no row is selected.
int ManagerMarkRow(const QTableWidget* list);
// Select All as a toggle: with every row selected the selection is cleared, else all rows are
// selected (a single row by selecting that row).
void ToggleSelectAllManagerRows(QTableWidget* list);
// The action of the tool bar carrying the command id (separators left out), or null.
QAction* ManagerToolBarAction(const QToolBar* toolBar, int id);
