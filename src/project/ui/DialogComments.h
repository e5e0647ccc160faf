#pragma once
// "Comment Manager": every map comment of the project in one list with edit, add, remove and
// visibility commands. Changes apply at once to the project's comments and are recorded in an
// undo history of this window alone, which ends with it; the selected comments are marked on
// the map, which centres on the last of them.
#include <QDialog>
#include <memory>
#include <vector>

#include "project/Lifetime.h"

class CCfg;
class CComment;
class CComments;
class CConfiguration;
class CUndoRedo;
class QAction;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolBar;

class CDialogComments : public QDialog {
public:
    enum { IDD = 332 };
    enum : int {
        IDC_LIST = 1048,
        ID_ADD = 33102,
        ID_REMOVE = 33103,
        ID_EDIT = 33108,
        ID_TOGGLE = 33177,
        ID_UNDO = 33338,
        ID_REDO = 33339,
        ID_SELECT_ALL = 33783,
    };

    CDialogComments(CComments* comments, CCfg* cfg, CConfiguration* configuration, QWidget* parent = nullptr);
    ~CDialogComments() override;

    void OnCommand(int id);
    QTableWidget* List() const { return m_list; }
    QAction* Action(int id) const;
    CComment* CommentOf(int row) const;
    bool CanUndo() const;
    // Marks the selected comments and centres the map on the last one (the timer does this).
    void ShowSelection();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    void UpdateCommands();
    std::vector<int> SelectedRows() const;
    int MarkRow() const;
    void OnItemChanged(QTableWidgetItem* item);
    void OnContextMenu(const QPoint& at);
    // Runs the comment dialog; true on OK.
    bool EditComment(CComment* comment);

    CComments* m_comments;
    CCfg* m_cfg;
    CConfiguration* m_configuration;
    std::unique_ptr<CUndoRedo> m_history;
    QToolBar* m_toolBar = nullptr;
    QTableWidget* m_list = nullptr;
    // The object of each row, by the key the row keeps: never its address across a box or a tick.
    CLifetimeRows<CComment> m_rowObjects;
    QTimer* m_timer = nullptr;
    bool m_selectionPending = false;
    bool m_filling = false;
};
