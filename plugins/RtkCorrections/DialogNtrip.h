#pragma once
// The configuration dialog of the RTK correction relay: the caster (host, port, user, password,
// mount point, with the mount points listed from the caster's source table), the receiver link
// ("RTCM Output Properties") and the position sent to the caster. The password goes to the
// credentials file, never into the device parameters.
#include "framework/ui/DialogConfig.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDialogNtripConfig : public CDialogConfig {
    Q_OBJECT
public:
    enum : int {
        IDD_NTRIP = 1000,
        IDC_HOSTPORT = 1000,
        IDC_HOSTNAME = 1001,
        IDC_USERNAME = 1002,
        IDC_PASSWORD = 1003,
        IDC_STREAM = 1004,
        IDC_LIST_STREAMS = 1005,
        IDC_SEND_POSITION = 1006,
        IDC_OVERRIDE = 1007,
        IDC_LONGITUDE = 1008,
        IDC_LATITUDE = 1009,
    };
    explicit CDialogNtripConfig(QWidget* parent = nullptr);

    QLineEdit* hostNameEdit = nullptr;
    QLineEdit* hostPortEdit = nullptr;
    QLineEdit* userNameEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QComboBox* streamList = nullptr;
    QPushButton* streamButton = nullptr;
    QCheckBox* sendPositionCheck = nullptr;
    QCheckBox* overrideCheck = nullptr;
    QLineEdit* longitudeEdit = nullptr;
    QLineEdit* latitudeEdit = nullptr;

    // Fills the stream list from the caster's source table (the stream button).
    void OnListStreams();

protected:
    bool OnInitDialog() override;
    void LoadSettings() override;
    void SaveSettings() override;
    void accept() override;
};
