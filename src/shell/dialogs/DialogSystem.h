#pragma once
// "System Settings": screen-saver, power-saver and start-up switches, and the buttons to the date
// and time formats and the proxy server. Loads when opened, stores on OK.
#include <QDialog>

class CConfiguration;
class QCheckBox;

class CDialogSystem : public QDialog {
public:
    explicit CDialogSystem(CConfiguration* config, QWidget* parent = nullptr);
    void accept() override;

private:
    CConfiguration* m_config;
    QCheckBox* m_screenSaver = nullptr;   // 1018
    QCheckBox* m_powerSaver = nullptr;    // 1164
    QCheckBox* m_recent = nullptr;        // 1600
};
