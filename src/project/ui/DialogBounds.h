#pragma once
// "Boundary Manager": every boundary of the project in one list with edit, add, activate, remove,
// visibility, WGS84 file export and import commands. Changes apply at once to the project's
// boundaries and are recorded in an undo history of this window alone, which ends with it;
// selecting rows zooms the chart to the last selected boundary.
#include <QDialog>
#include <memory>
#include <vector>

#include "project/Lifetime.h"

class CArea;
class CAreas;
class CCfg;
class CUndoRedo;
class QAction;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolBar;

class CDialogBounds : public QDialog {
public:
    enum { IDD = 595 };
    enum : int {
        IDC_LIST = 1219,
        ID_EDIT = 33244,
        ID_ACTIVATE = 33245,
        ID_DELETE = 33246,
        ID_REFRESH = 33248,
        ID_ADD = 33250,
        ID_TOGGLE = 33251,
        ID_UNDO = 33317,
        ID_REDO = 33318,
        ID_EXPORT = 33528,
        ID_IMPORT = 33587,
        ID_SELECT_ALL = 33724,
    };

    CDialogBounds(CAreas* areas, CCfg* cfg, QWidget* parent = nullptr);
    ~CDialogBounds() override;

    void OnCommand(int id);
    QTableWidget* List() const { return m_list; }
    QAction* Action(int id) const;
    CArea* AreaOf(int row) const;
    bool CanUndo() const;

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    void UpdateCommands();
    std::vector<int> SelectedRows() const;
    int MarkRow() const;
    void SelectRows(const std::vector<int>& rows);
    void OnSelectionChanged();
    void OnItemChanged(QTableWidgetItem* item);
    void OnContextMenu(const QPoint& at);
    void Export();
    void Import();
    void Record(const CAreas* before);

    CAreas* m_areas;
    CCfg* m_cfg;
    std::unique_ptr<CUndoRedo> m_history;
    QToolBar* m_toolBar = nullptr;
    QTableWidget* m_list = nullptr;
    // The object of each row, by the key the row keeps: never its address across a box or a tick.
    CLifetimeRows<CArea> m_rowObjects;
    QTimer* m_timer = nullptr;
    bool m_redrawPending = false;
    bool m_filling = false;
};
