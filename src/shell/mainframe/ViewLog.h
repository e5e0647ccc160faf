#pragma once
// The activity pane ("Real Time Activity"): one tab per trace category, each showing its trace
// file live. Every 250 ms the pane adds the tabs that are due and lets each visible tab look at
// its file; writers in other threads and plug-ins reach the screen only through the files.
#include <QFont>
#include <QTimer>
#include <QWidget>
#include <vector>

class CSurveyApp;
class CViewLogTab;
class QTabWidget;

class CViewLog : public QWidget {
public:
    explicit CViewLog(CSurveyApp* app, QWidget* parent = nullptr);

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

    QTabWidget* Tabs() const { return m_tabs; }
    CViewLogTab* Tab(const QString& category) const;
    const QFont& ListFont() const { return m_font; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CViewLogTab* AddTab(const QString& category, int value);

    CSurveyApp* m_app;
    QTabWidget* m_tabs;
    std::vector<CViewLogTab*> m_tabList;
    QFont m_font;
    QTimer m_timer;
};
