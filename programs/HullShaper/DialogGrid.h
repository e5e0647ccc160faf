#pragma once
// "Grid": the shown grid and the snap grid, read from and written to the grid settings.
#include <QDialog>

class CHullShaperApp;
class QCheckBox;
class QLineEdit;

class CDialogGrid : public QDialog {
    Q_OBJECT
public:
    explicit CDialogGrid(CHullShaperApp& app, QWidget* parent = nullptr);
    // Writes the settings; a snap spacing of 0 or below is refused with a message (snapping
    // divides by it) and the dialog stays open.
    void accept() override;

private:
    void UpdateEnabling();

    QCheckBox* m_show;
    QCheckBox* m_snap;
    QLineEdit* m_edits[4];  // shown x, y; snap x, y
    QWidget* m_showRows[2];
    QWidget* m_snapRows[2];
};
