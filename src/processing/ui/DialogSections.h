#pragma once
// "Cross Section Manager": every cross section of the project in one list, and the actions on one
// or several of them: edit, remove, activate, generate, import from a drawing, shift, show or
// hide, reverse, and the WGS84 line file. Changes apply at once to the project's sections and
// are recorded in an undo history of this window alone, which ends with it.
#include <QDialog>
#include <memory>
#include <vector>

#include "project/Lifetime.h"

class CSection;
class CSections;
class CSurveyApp;
class CUndoRedo;
class QAction;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolBar;

class CDialogSections : public QDialog {
public:
    enum { IDD = 544 };
    enum : int {
        IDC_LIST = 1305,
        ID_TOGGLE = 33167,
        ID_EDIT = 33169,
        ID_REMOVE = 33171,
        ID_ACTIVATE = 33175,
        ID_REVERSE = 33182,
        ID_GENERATE = 33183,
        ID_IMPORT_DXF = 33294,
        ID_UNDO = 33356,
        ID_REDO = 33357,
        ID_EXPORT_WGS84 = 33529,
        ID_SELECT_ALL = 33727,
        ID_OFFSET = 33776,
    };

    explicit CDialogSections(CSurveyApp* app, QWidget* parent = nullptr);
    ~CDialogSections() override;

    void OnCommand(int id);
    QTableWidget* List() const { return m_list; }
    QAction* Action(int id) const;
    CSection* SectionOf(int row) const;
    bool CanUndo() const;
    bool CanRedo() const;

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The selected sections, held by their lifetime across a modal step.
    std::vector<CLifetimeWatch<CSection>> HeldSections() const;
    void Fill(bool keepSelection);
    void UpdateCommands();
    std::vector<int> SelectedRows() const;
    int MarkRow() const;
    std::vector<CSection*> SelectedSections() const;
    void OnTimer();
    void OnItemChanged(QTableWidgetItem* item);
    void OnContextMenu(const QPoint& at);
    void ExportWgs84();
    void RedrawData();
    void RefreshProject();
    // Records the step from the copy made before the change to the live list.
    void Record(const CSections* before);

    CSurveyApp* m_app;
    CSections* m_sections;
    std::unique_ptr<CUndoRedo> m_history;
    QToolBar* m_toolBar = nullptr;
    QTableWidget* m_list = nullptr;
    // The object of each row, by the key the row keeps: never its address across a box or a tick.
    CLifetimeRows<CSection> m_rowObjects;
    QTimer* m_timer = nullptr;
    bool m_selectionChanged = false;
    bool m_filling = false;
};
