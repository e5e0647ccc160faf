#pragma once
// "Route Planner": a modeless window on one route of the project. Points are appended from cross
// sections (chained by their nearest ends) or project waypoints, read from GPX, NMEA, mission and
// ASCII files, reordered, reversed and removed, with undo and redo of the reorders, reversals and
// removals inside the window. The list shows each point in grid or geographic coordinates with
// the running distance, the leg length and its bearing. The route is written to the same kinds of
// file or handed to the autopilot plug-in of the device list, whose answer reaches the window
// through the host (OnRouteSent). Every change applies to the live route at once.
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "project/Lifetime.h"

class CCfg;
class CConfiguration;
class CDeviceConfig;
class CRoute;
class CSection;
class CSections;
class CUndoRedo;
class CWaypoint;
class CWaypoints;
class QAction;
class QMenu;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;

// What the planner works with beside its route; any of it may be missing.
struct SRoutePlannerContext {
    CCfg* cfg = nullptr;
    CConfiguration* config = nullptr;
    CSections* sections = nullptr;                        // the project's cross sections
    CWaypoints* waypoints = nullptr;                      // the project's waypoints
    const std::vector<CDeviceConfig*>* devices = nullptr; // the running devices
    // Opens a window of another part of the program by class name ("CDialogImportAscii" on the
    // route, "CDialogExportAscii" without one): 1 OK, 2 Cancel, 0 not available.
    std::function<int(QWidget* parent, const QString& className, const QString& what, CRoute* route)> runDialog;
    // Shows a text file to the user (an exported route, the autopilot log); the desktop's text
    // viewer when not set.
    std::function<void(const QString& path)> showTextFile;
};

class CDialogRoutePlanner : public QDialog {
public:
    static const char* const kTitle;
    enum : int {
        IDD = 734,
        IDC_LIST = 1026,
        IDC_ADD_SECTIONS = 1420,
        IDC_ADD_WAYPOINTS = 1443,
        IDC_CLEAR = 1196,
        IDC_REVERSE = 1166,
        IDC_SHOW_WGS84 = 1182,
        IDC_EXPORT = 1601,
        IDC_IMPORT = 1603,
        IDC_TRANSFER = 1174,
        ID_SHOW_ON_MAP = 32985,
        ID_CLEAR_ROUTE = 33086,
        ID_REMOVE = 33091,
        ID_MOVE_UP = 33092,
        ID_MOVE_DOWN = 33093,
        ID_UNDO = 33321,
        ID_REDO = 33322,
        ID_REFRESH = 33543,
        ID_EXPORT_GPX = 33672,
        ID_EXPORT_QGC = 33673,
        ID_IMPORT_GPX = 33674,
        ID_IMPORT_QGC = 33675,
        ID_EXPORT_ASCII = 33681,
        ID_IMPORT_ASCII = 33682,
        ID_EXPORT_NMEA = 33684,
        ID_IMPORT_NMEA = 33685,
        ID_TRANSFER_ROUTE = 33696,
        ID_MOVE_TO_HEAD = 33697,
        ID_MOVE_TO_TAIL = 33698,
        ID_SHOW_AUTOPILOT_LOG = 33816,
        ID_REVERSE_ROUTE = 33870,
    };
    // The most points a route handed to an autopilot may have.
    static constexpr int kMaxTransferPoints = 500;

    CDialogRoutePlanner(CRoute* route, const SRoutePlannerContext& context, QWidget* parent = nullptr);
    ~CDialogRoutePlanner() override;

    // The route while it lives; null once the project deleted it (the window then closes).
    CRoute* GetRoute() const { return m_routeWatch.Get(); }
    void OnCommand(int id);
    void RefreshList();
    // Appends the points of the sections (copies the planner owns and deletes), the first one
    // first, then each time the one whose nearer end lies closest to where the route ended.
    void AppendSections(std::vector<CSection*> sections);
    // Hands a copy of the route to the last autopilot plug-in of the device list, a second after
    // the activity pane's autopilot tab was shown.
    void OnTransferRoute();
    // The autopilot plug-in reports the route sent: the user is told without waiting, the transfer
    // button is usable again.
    void OnRouteSent();
    void OnShowAutopilotLog();
    // True when a device of the list has the autopilot capability.
    bool HasAutopilot() const;

    QTableWidget* List() const { return m_list; }
    QPushButton* TransferButton() const { return m_transfer; }
    QAction* MenuAction(int id) const;
    // The confirmation shown after the autopilot's answer, while it is open.
    QMessageBox* SentBox() const { return m_sentBox; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void BuildMenus();
    QMenu* NewMenu(const QString& title);
    QAction* AddItem(QMenu* menu, const QString& text, int id);
    void OnAddSections();
    void OnAddWaypoints();
    void OnClearRoute();
    // Reorders or removes under one undo step.
    void Recorded(const std::function<void()>& change);
    void OnMove(int id);
    void OnRemove();
    void OnUndoRedo(bool undo);
    void OnExport(int id);
    void OnImport(int id);
    void OnContextMenu(const QPoint& at);
    void ShowSelection();
    void ReselectPoint(const CWaypoint* point);
    std::vector<int> SelectedRows() const;
    int MarkRow() const;
    CWaypoint* PointOf(int row) const;
    void Changed();
    void UpdateMenuState();
    // True when there is no route to work on. A route the project deleted is let go here: the
    // list is emptied (its items point into the route) and the window closes.
    bool RouteGone();

    CRoute* m_route;
    CLifetimeWatch<CRoute> m_routeWatch;
    SRoutePlannerContext m_context;
    std::unique_ptr<CUndoRedo> m_history;
    bool m_gridDisplay = true;
    bool m_selectionChanged = false;
    bool m_filling = false;
    bool m_columnsSized = false;
    QTableWidget* m_list = nullptr;
    QPushButton* m_transfer = nullptr;
    QToolButton* m_exportButton = nullptr;
    QToolButton* m_importButton = nullptr;
    QMenu* m_importMenu = nullptr;
    QMenu* m_exportMenu = nullptr;
    std::vector<QAction*> m_actions;
    QTimer* m_timer = nullptr;
    QPointer<QMessageBox> m_sentBox;
};
