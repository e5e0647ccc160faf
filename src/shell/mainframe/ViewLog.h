#pragma once
// The activity pane ("Real Time Activity"): one tab per trace category, each showing its trace
// file live. Every 250 ms the pane adds the tabs that are due and lets each visible tab look at
// its file; writers in other threads and plug-ins reach the screen only through the files.
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <map>
#include <vector>

class CSurveyApp;
class CViewLogTab;
class QMenu;
class QTabWidget;

// Every tab can be detached: dragged off the tab bar, or "Detach" on the tab's context menu,
// it becomes a floating window of its own; its "Dock" button, or closing it, puts it back in
// its place. Which tabs float, and where, is kept in the profile ("Workspace/ActivityPane") and
// restored when the tab is made at the next start.
class CViewLog : public QWidget {
public:
    explicit CViewLog(CSurveyApp* app, QWidget* parent = nullptr);
    ~CViewLog() override;

    // Adds "General", "Processing" and "Downloads" when missing, and "AutoPilot" once a device
    // reports the autopilot capability (0x4000).
    void EnsureTabs();
    void ReloadAll(bool force);
    // Selects the tab of a value (1 General, 2 Downloads, 4 AutoPilot, 8 Processing, 16 Logfile);
    // other values and missing tabs select nothing.
    void SelectTab(int value);
    void ApplyFont();
    // Adds delta to the stored font size (kept within 60..200), saves the settings file and makes
    // the font. False when there is no settings store.
    bool ChangeFontSize(int delta);
    // One tick of the pane's timer.
    void OnTimer();

    // Takes a tab out of the pane into a floating window (at geometry when it is valid); false
    // for an unknown or already floating tab.
    bool DetachTab(const QString& category, const QRect& geometry = QRect());
    // Puts a floating tab back in the pane at its place in the creation order.
    bool DockTab(const QString& category);
    // The floating window of a detached tab; null while the tab is in the pane.
    QWidget* FloatingWindow(const QString& category) const;
    // The context menu of the tab at index of the tab bar ("Detach"); the caller owns it.
    QMenu* CreateTabMenu(int index);

    // Tabs shown in the pane (floating ones are not among them).
    QTabWidget* Tabs() const { return m_tabs; }
    CViewLogTab* Tab(const QString& category) const;
    const QFont& ListFont() const { return m_font; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CViewLogTab* AddTab(const QString& category, int value);
    // Which tabs float and where, into the profile.
    void SaveFloating() const;
    bool TabBarEvent(QEvent* event);

    CSurveyApp* m_app;
    QTabWidget* m_tabs;
    std::vector<CViewLogTab*> m_tabList;
    QFont m_font;
    QTimer m_timer;
    std::map<QString, QWidget*> m_floating;
    // A drag on the tab bar: the tab pressed, and where.
    int m_pressedTab = -1;
    QPoint m_pressedAt;
};
