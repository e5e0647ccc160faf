#pragma once
// The configuration dialog of the ASCII output: the link settings and, under "Output", the
// interval, the vertical and horizontal units and the output format (CDialogFormat).
#include "framework/ui/DialogConfig.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CDialogAsciiConfig : public CDialogConfig {
    Q_OBJECT
public:
    enum : int {
        IDD_ASCII_CONFIG = 1000,
        IDC_DEFINE_FORMAT = 1000,
        IDC_INTERVAL = 1001,
        IDC_UNITS_V = 1008,
        IDC_UNITS_H = 1009,
    };
    explicit CDialogAsciiConfig(QWidget* parent = nullptr);

    QLineEdit* intervalEdit = nullptr;
    QComboBox* unitsVList = nullptr;
    QComboBox* unitsHList = nullptr;
    QPushButton* formatButton = nullptr;

protected:
    bool OnInitDialog() override;
    void LoadSettings() override;
    void SaveSettings() override;

private:
    void OnDefineFormat();
};
