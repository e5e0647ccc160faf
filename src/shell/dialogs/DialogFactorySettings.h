#pragma once
// "Reset Factory Settings": records which resets the next start performs (profile section
// "Preferences"); nothing is reset while the program runs.
#include <QDialog>

class QCheckBox;

class CDialogFactorySettings : public QDialog {
public:
    explicit CDialogFactorySettings(QWidget* parent = nullptr);
    void accept() override;

private:
    QCheckBox* m_boxes[4] = {};   // 1633, 1634, 1635, 1796
};
