#pragma once
// The configuration dialog of the Modbus RTU reader: the framework's connection controls (with
// E-8-1 among the serial formats) and four sensor rows, each a channel list and the slave
// address, start register, register count (hexadecimal) and scale divisor (decimal).
#include <QString>

#include "framework/ui/DialogConfig.h"

class QComboBox;
class QLineEdit;

class CDialogFieldbusConfig : public CDialogConfig {
    Q_OBJECT
public:
    static constexpr int IDD_FIELDBUS_CONFIG = 1000;
    static constexpr int kRows = 4;

    explicit CDialogFieldbusConfig(QWidget* parent = nullptr);

    // The plug-in's help page behind the link.
    static QString HelpAddress();

    QComboBox* sensorList[kRows] = {};
    QLineEdit* deviceEdit[kRows] = {};
    QLineEdit* registerEdit[kRows] = {};
    QLineEdit* countEdit[kRows] = {};
    QLineEdit* scaleEdit[kRows] = {};

protected:
    void FillFormatList() override;
    void LoadSettings() override;
    void SaveSettings() override;
    // Refuses a scale of 0 (every value would be infinite).
    void accept() override;
};
