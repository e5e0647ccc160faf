#pragma once
// "Manage Color Sets" (the set manager): adds, copies, renames and removes colour sets and
// exports or imports the whole list as a colour-set file. Works on the live list.
#include <QDialog>

class CColorSet;
class CColorSets;
class QListWidget;
class QTableWidget;

class CDialogSchemas : public QDialog {
public:
    explicit CDialogSchemas(CColorSets* sets, QWidget* parent = nullptr);

    QTableWidget* SetsList() const { return m_sets; }

    void FillList();
    void OnAdd();
    void OnAddCopy();
    void OnRename();
    void OnRemove();
    void OnExport();
    void OnImport();

private:
    // Asks for a name; false when cancelled.
    bool AskName(QString& name);
    CColorSet* SetAtMark() const;
    void ShowContextMenu(const QPoint& at);

    CColorSets* m_list;
    QTableWidget* m_sets;
};
