#pragma once
// "Waypoint Manager": every waypoint of the project in one list with its grid and geographic
// position and a visibility box, with edit (one waypoint, or the label style of several), add,
// remove and visibility commands. Changes apply at once to the project's waypoints and are
// recorded in an undo history of this window alone, which ends with it; the selected waypoints
// are marked on the map, which centres on the last of them.
#include <QDialog>
#include <memory>
#include <vector>

#include "project/Lifetime.h"

class CCfg;
class CConfiguration;
class CUndoRedo;
class CWaypoint;
class CWaypoints;
class QAction;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolBar;

class CDialogWaypoints : public QDialog {
public:
    enum { IDD = 326 };
    enum : int {
        IDC_LIST = 1026,
        ID_EDIT = 32978,
        ID_ADD = 32979,
        ID_REMOVE = 32980,
        ID_TOGGLE = 33178,
        ID_UNDO = 33321,
        ID_REDO = 33322,
        ID_SELECT_ALL = 33784,
    };

    CDialogWaypoints(CWaypoints* waypoints, CCfg* cfg, CConfiguration* configuration, QWidget* parent = nullptr);
    ~CDialogWaypoints() override;

    void OnCommand(int id);
    QTableWidget* List() const { return m_list; }
    QAction* Action(int id) const;
    CWaypoint* WaypointOf(int row) const;
    // Marks the selected waypoints and centres the map on the last one (the timer does this).
    void ShowSelection();
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    void UpdateCommands();
    std::vector<int> SelectedRows() const;
    int MarkRow() const;
    void OnItemChanged(QTableWidgetItem* item);
    void OnContextMenu(const QPoint& at);
    // Runs the waypoint editor; true on OK.
    bool EditWaypoint(CWaypoint* waypoint, int mode, CWaypoints* list);

    CWaypoints* m_waypoints;
    CCfg* m_cfg;
    CConfiguration* m_configuration;
    std::unique_ptr<CUndoRedo> m_history;
    QToolBar* m_toolBar = nullptr;
    QTableWidget* m_list = nullptr;
    // The object of each row, by the key the row keeps: never its address across a box or a tick.
    CLifetimeRows<CWaypoint> m_rowObjects;
    QTimer* m_timer = nullptr;
    bool m_selectionPending = false;
    bool m_filling = false;
};
