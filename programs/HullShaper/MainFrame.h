#pragma once
// The designer's main window: menus, the "Standard" toolbar with the view-mode button, the
// status bar (message, cursor position, units), the "Object View" pane and the drawing. It routes
// the design notifications: 1054 rebuilds the tree, every other code goes to the drawing.
#include <QMainWindow>
#include <map>
#include <memory>

class CHullShaperApp;
class CHullShaperView;
class CObjectView;
class CUserToolBars;
class QAction;
class QLabel;
class QToolButton;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CHullShaperApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    void OnUser(unsigned code);
    // Runs a command of the menus, toolbars or accelerators by its id.
    void OnCommand(int id);
    QAction* Action(int id) const;

    // Document commands with a given path (the dialogs' results); true on success.
    bool OpenDocument(const QString& path);
    bool SaveDocument(const QString& path);
    // Asks to save a modified design: true when the caller may go on (saved, discarded, or
    // nothing to save), false when the user cancelled or the save failed.
    bool SaveModified();

    CHullShaperView* View() const { return m_view; }
    CObjectView* ObjectView() const { return m_objects; }
    QLabel* StatusPane(int index) const;
    QToolButton* ViewModeButton() const { return m_viewMode; }
    void UpdateTitle();
    // "Customize..." (126): the user's own tool bars, kept in the designer's settings.
    void OnCustomize();
    CUserToolBars* UserToolBars() const { return m_userBars.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddCommand(QMenu* menu, int id, const QString& text, const QString& prompt = QString());
    void CreateMenus();
    void CreateToolBar();
    void UpdateCommandStates();
    void OnNew();
    void OnOpen();
    bool OnSave();
    bool OnSaveAs();
    void OnImportDxf();
    void ApplyLook(int id);
    void UpdateRecentFiles();
    void AddRecentFile(const QString& path);

    CHullShaperApp& m_app;
    CHullShaperView* m_view;
    CObjectView* m_objects;
    QLabel* m_panes[3];
    QToolButton* m_viewMode = nullptr;
    QMenu* m_recent = nullptr;
    std::map<int, QAction*> m_actions;
    std::unique_ptr<CUserToolBars> m_userBars;
    int m_look = 210;
};
