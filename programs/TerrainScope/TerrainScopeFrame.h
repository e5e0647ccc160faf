#pragma once
// The matrix viewer's main window: File, View and Help menus, the toolbar of view commands, the
// status bar with the cursor position, and the 3-D view of the open matrix (the document is the
// path of that file). Files arrive from the command line, the File menu and by drag and drop.
#include <QMainWindow>
#include <memory>

class CTerrainScopeApp;
class CTerrainScopeView;
class CUserToolBars;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

class CTerrainScopeFrame : public QMainWindow {
public:
    explicit CTerrainScopeFrame(CTerrainScopeApp* app, QWidget* parent = nullptr);
    ~CTerrainScopeFrame() override;

    CTerrainScopeView* View() const { return m_view; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QLabel* CursorPane() const { return m_cursorPane; }
    // The toolbar or menu action of a command number (57601 Open, 32796 Reset View, ...).
    QAction* Command(int id) const;

    // Opens a matrix file: the view reads it; false when it could not be read. A file that cannot
    // be opened at all is reported and the open document stays.
    bool OpenDocument(const QString& path);
    static bool CanOpen(const QString& path);
    // Opens the preferences on a page (0 Display, 1 Lighting, 2 Colors).
    void OpenPreferences(int page);
    // Chooses an application look (commands 32785 to 32795) and keeps it in the profile.
    void SetApplicationLook(int id);
    static int ApplicationLook();
    // Delivers a change notification (1124) to the view.
    void ForwardUser(int code);
    // "Customize..." (126): the user's own tool bars, kept in the viewer's profile.
    void OnCustomize();
    CUserToolBars* UserToolBars() const { return m_userBars.get(); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, int id, const QString& text, const QString& tip);
    void OnOpen();
    void UpdateRecentMenu();
    void AddRecent(const QString& path);
    void ShowAbout();

    CTerrainScopeApp* m_app;
    CTerrainScopeView* m_view;
    QToolBar* m_toolBar;
    QLabel* m_cursorPane;
    QMenu* m_recentMenu = nullptr;
    QHash<int, QAction*> m_commands;
    std::unique_ptr<CUserToolBars> m_userBars;
};
