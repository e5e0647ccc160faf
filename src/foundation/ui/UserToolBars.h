#pragma once
// Tool bars a user makes for a main window: up to ten (object names "59432" to "59441"), each
// with a name and buttons for commands taken from the window's menus (and its own tool bar).
// The Customize dialog (CDialogCustomize) creates, names, fills, renames and deletes them; the window keeps their
// state as one text in its settings and gives it back at the next start, before it restores its
// layout, so that the bars return where the user left them.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

// One user tool bar: its number, its name and the keys of its commands, left to right.
struct SUserToolBar {
    int id = 0;
    QString name;
    QStringList commands;
    bool operator==(const SUserToolBar&) const = default;
};

class CUserToolBars {
public:
    static constexpr int FirstId = 59432;
    static constexpr int LastId = 59441;
    static constexpr int MaxCount = LastId - FirstId + 1;

    // customize: the window's "Customize..." command, put at the end of every user bar. extra:
    // commands of the window that are not in a menu (its tool bar's) and may go on a bar too.
    CUserToolBars(QMainWindow* frame, QAction* customize, QList<QAction*> extra = {});
    ~CUserToolBars();
    CUserToolBars(const CUserToolBars&) = delete;
    CUserToolBars& operator=(const CUserToolBars&) = delete;

    // The command a key names: the id an action holds in data(), else its object name.
    static QString CommandKey(const QAction* action);
    // A menu text as a list shows it: without "&" marks, the key after a tab and the line breaks.
    static QString PlainText(const QString& menuText);

    // Marks a menu whose items change with use (the recent files): they are no commands a bar
    // can hold, and Commands leaves the menu out.
    static void MarkChangingMenu(QMenu* menu);

    // Every command a bar can hold: the items of the menu bar's menus and submenus (a command
    // once), then the extra ones; separators, submenus, menus marked as changing with use and
    // items without a key are left out.
    QList<QAction*> Commands() const;
    QAction* FindCommand(const QString& key) const;

    const std::vector<SUserToolBar>& State() const { return m_state; }
    // Makes the bars what state says: bars kept, renamed and refilled, made or deleted. Entries
    // with a number outside 59432..59441, a repeated number, or past the tenth are dropped;
    // unknown command keys are kept in the state but show no button.
    void SetState(const std::vector<SUserToolBar>& state);
    QToolBar* Bar(int id) const;

    // The state as text for the settings, and back (an empty or damaged text gives no bars).
    QString SaveState() const;
    static std::vector<SUserToolBar> ParseState(const QString& text);
    void RestoreState(const QString& text) { SetState(ParseState(text)); }

private:
    void Fill(QToolBar* bar, const SUserToolBar& entry);

    QMainWindow* m_frame;
    QAction* m_customize;
    QList<QAction*> m_extra;
    std::vector<SUserToolBar> m_state;
    std::vector<QToolBar*> m_bars;
};
