#pragma once
// The Customize dialog of a main window with user tool bars (CUserToolBars).
#include <QDialog>
#include <vector>

#include "foundation/ui/UserToolBars.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

// The Customize dialog: the pages the window gives first (for example its own tool bar's
// buttons), then the "Toolbars" page where the user tool bars are made and filled. Its OK hands
// the edited state to the bars; Cancel changes nothing.
class CDialogCustomize : public QDialog {
public:
    CDialogCustomize(CUserToolBars& bars, QWidget* parent = nullptr);

    // A page of the window's own, shown before the "Toolbars" page.
    void AddPage(QWidget* page, const QString& title);
    const std::vector<SUserToolBar>& EditedState() const { return m_state; }

    void accept() override;

    // The "Toolbars" page, for the window's tests as for the user: the name field and the
    // buttons act on the selected bar.
    QListWidget* BarList() const { return m_barList; }
    QListWidget* ButtonList() const { return m_buttonList; }
    QListWidget* CommandList() const { return m_commandList; }
    QLineEdit* NameEdit() const { return m_name; }

private:
    void FillBarList(int select);
    void FillButtonList();
    void UpdateButtons();
    SUserToolBar* Selected();
    void OnNew();
    void OnRename();
    void OnDelete();
    void OnAdd();
    void OnRemove();

    CUserToolBars& m_bars;
    std::vector<SUserToolBar> m_state;
    QTabWidget* m_pages;
    QListWidget* m_barList;
    QListWidget* m_buttonList;
    QListWidget* m_commandList;
    QLineEdit* m_name;
    QPushButton* m_new;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_add;
    QPushButton* m_remove;
};
