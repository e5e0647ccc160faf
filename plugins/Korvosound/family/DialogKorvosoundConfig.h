#pragma once
// The configuration dialog of the Korvosound plug-ins: a serial connection only, speeds from
// 115200 to 3000000 bps, the sounder's output formats as the device's protocol number, and (not
// for the 400 series) the operating mode, kept as parameter "Mode". A configured speed the list
// does not hold (a new device's 9600) shows and stores the first speed, 115200.
#include "framework/ui/DialogConfig.h"

class CDialogKorvosoundConfig : public CDialogConfig {
    Q_OBJECT
public:
    explicit CDialogKorvosoundConfig(QWidget* parent = nullptr, bool series400 = false);

    QComboBox* modeList = nullptr;

protected:
    void InitControls() override;
    void LoadSettings() override;
    void SaveSettings() override;
    QString DeviceGroupTitle() const override;
    QList<QPair<QString, int>> ProtocolEntries() const override;
    int DefaultProtocol() const override;
    void FillSpeedList() override;

private:
    bool m_series400;
};

// The 400 series' dialog.
class CDialogKorvosound400Config : public CDialogKorvosoundConfig {
    Q_OBJECT
public:
    explicit CDialogKorvosound400Config(QWidget* parent = nullptr) : CDialogKorvosoundConfig(parent, true) {}
};
