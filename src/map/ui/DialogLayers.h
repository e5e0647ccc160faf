#pragma once
// "Adjust map drawing order": the project's map layers, front-most first, moved one step forward
// or back, and the properties of the selected one.
//
// Each row holds its layer's path; the layer is looked up in the list when a button needs it, as a
// job that adds a map of a listed path replaces (deletes) that layer while the dialog is open.
#include <QDialog>
#include <QString>

class CLayer;
class CLayers;
class QPushButton;
class QTreeWidget;

class CDialogLayers : public QDialog {
public:
    // The map context's layer list when layers is null.
    explicit CDialogLayers(CLayers* layers = nullptr, QWidget* parent = nullptr);

    QTreeWidget* LayerList() const { return m_list; }
    void FillList();
    void UpdateButtons();
    void OnFront();
    void OnBack();
    void OnProperties();

private:
    CLayer* SelectedLayer() const;
    void Select(const QString& path);
    void Move(bool front);

    CLayers* m_layers;
    QTreeWidget* m_list;
    QPushButton* m_front;
    QPushButton* m_back;
    QPushButton* m_properties;
};
