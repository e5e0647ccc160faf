#pragma once
// "Auto save options": whether and how often the open project is saved (at least every 120 s).
#include <QDialog>

class CConfiguration;
class QCheckBox;
class QLineEdit;

class CDialogAutosave : public QDialog {
public:
    explicit CDialogAutosave(CConfiguration* config, QWidget* parent = nullptr);
    void accept() override;

private:
    CConfiguration* m_config;
    QCheckBox* m_enabled = nullptr;    // 1164
    QLineEdit* m_interval = nullptr;   // 1077
};
