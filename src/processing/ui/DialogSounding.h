#pragma once
// "Edit Sounding": one sounding set's name, comment and records. The records are listed with their
// reduced depths (drawn from an array on demand, so sets of millions of records list at once),
// sorted by a header click on the stored values, edited one at a time in Ping Data and removed.
// Record changes reach the live set at once and go into a history of the dialog's own; OK writes
// the set's file. Prev and Next move to the neighbouring sets of the project.
#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "project/UndoRedo.h"

struct CSoundingRecord;
class CSounding;
class CSoundingRecordModel;
class QAction;
class QLineEdit;
class QTableView;
class QTimer;
class QToolBar;

class CDialogSounding : public QDialog {
public:
    enum { IDD = 331 };
    enum : int {
        IDC_NAME = 1033,
        IDC_PREV = 1303,
        IDC_NEXT = 1304,
        IDC_FILE = 1077,
        IDC_COMMENT = 1453,
        IDC_LIST = 1035,
        ID_EDIT = 33468,
        ID_REMOVE = 33471,
        ID_UNDO = 33475,
        ID_REDO = 33476,
        ID_SELECT_ALL = 33781,
        ID_SHOW_ON_MAP = 33478,
        ID_GRID = 33479,
    };
    enum Column { ColTime, ColX, ColY, ColHi, ColLo, ColTide, ColEht, ColCount };

    explicit CDialogSounding(CSounding* sounding, QWidget* parent = nullptr);
    ~CDialogSounding() override;

    // Runs a toolbar command (as its button does).
    void OnCommand(int id);
    // A click on a column header.
    void SortBy(int column);
    // Orders records by the stored value of a column; descending puts the largest first. Records
    // with equal keys keep their order.
    static void SortRecords(std::vector<CSoundingRecord*>& records, int column, bool descending);

    QTableView* List() const { return m_list; }
    QAction* Action(int id) const;
    CSounding* Current() const { return m_sounding; }
    CUndoRedo& History() { return m_history; }
    // Records in display order.
    const std::vector<CSoundingRecord*>& Records() const { return m_records; }
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_descending; }

    void accept() override;
    void reject() override;

private:
    void LoadRecords();
    void UpdateCommands();
    void ShowSounding();
    void MoveTo(CSounding* other);
    std::vector<int> SelectedRows() const;
    void RedrawMap();
    void RedrawAll();
    void OnTimer();
    void OnContextMenu(const QPoint& at);

    CSounding* m_sounding;
    CUndoRedo m_history;
    std::vector<CSoundingRecord*> m_records;
    int m_sortColumn = -1;
    bool m_descending = true;
    bool m_gridCoordinates = false;
    bool m_redrawPending = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_comment = nullptr;
    QTableView* m_list = nullptr;
    QToolBar* m_toolBar = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<CSoundingRecordModel> m_model;
};
