#pragma once
// The parts the object managers share (raw data files, sounding sets, sections, boundaries,
// comments, waypoints): a tool bar of commands, the list with one row an object (its first cell
// carrying a visibility check box and the object, whole rows selected, nothing edited in place)
// and the row of the help link with OK and Cancel.
#include <QIcon>
#include <QString>
#include <QStyle>
#include <QtGlobal>
#include <functional>
#include <span>
#include <vector>

class QAction;
class QDialog;
class QHBoxLayout;
class QLabel;
class QTableWidget;
class QToolBar;
class QWidget;

struct ManagerTableColumn {
    const char* title;
    double width;   // share of the list's width
    Qt::Alignment alignment;
};

struct ManagerToolButton {
    int id;              // the command, also the action's data
    const char* tip;
    const char* label;   // shown under the icon
    QStyle::StandardPixmap icon;
    bool groupEnd;       // a separator follows
};

// The tool bar: text under 16-pixel icons, an action a button calling onCommand with its id.
QToolBar* NewManagerToolBar(QWidget* owner, const QString& objectName, std::span<const ManagerToolButton> buttons,
                            const std::function<void(int)>& onCommand);
// Column widths as the columns' shares of width less the vertical scroll bar.
void SetManagerColumnWidths(QTableWidget* list, std::span<const ManagerTableColumn> columns, int width);
// The bottom row: the help link on the left, OK ("1") and Cancel ("2") on the right, neither taking
// Return, wired to the dialog's accept and reject.
QHBoxLayout* NewManagerButtonRow(QDialog* dialog, QLabel* helpLink, const QIcon& okIcon, const QIcon& cancelIcon);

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
