#pragma once
// The configuration dialog of the AIS receiver: the link settings and, under "Advanced", whether
// sentence checksums are tested.
#include "framework/ui/DialogConfig.h"

class QComboBox;

class CDialogAisConfig : public CDialogConfig {
    Q_OBJECT
public:
    enum : int { IDC_CRC = 15010 };
    explicit CDialogAisConfig(QWidget* parent = nullptr);

    QComboBox* crcList = nullptr;

protected:
    bool OnInitDialog() override;
    void LoadSettings() override;
    void SaveSettings() override;
};
