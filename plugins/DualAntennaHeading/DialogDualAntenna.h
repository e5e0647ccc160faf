#pragma once
// The configuration dialog of the two-antenna heading plug-in: a link block for each receiver
// (serial port, speed and format, or socket type, host and port), the minimum fix quality, the
// smoothing, the latency and the heading offset. It edits its own copy of the device settings
// (record); every value but the latency is kept in the parameter string.
#include <QDialog>
#include <QString>

#include "foundation/DeviceConfig.h"

class QComboBox;
class QLabel;
class QLineEdit;

class CDialogDualAntennaConfig : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 1000,
        IDC_CONNECTION_A = 15000,
        IDC_CONNECTION_B = 15001,
        IDC_MIN_QUALITY = 1000,
        IDC_OFFSET = 1003,
        IDC_SMOOTHING = 1004,
        IDC_LATENCY = 4004,
    };

    // One receiver's link block.
    struct Block {
        QComboBox* connection = nullptr;
        QLabel* labels[3] = {};
        QComboBox* port = nullptr;
        QComboBox* speed = nullptr;
        QComboBox* format = nullptr;
        QComboBox* socketType = nullptr;
        QLineEdit* host = nullptr;
        QLineEdit* hostPort = nullptr;
    };

    explicit CDialogDualAntennaConfig(QWidget* parent = nullptr);

    // Puts the record's settings into the controls / takes them back into the record.
    void LoadSettings();
    void SaveSettings();
    // Shows, for each block, the serial or the network fields of its saved connection kind.
    void UpdateConnectionControls();

    CDeviceConfig record;
    Block blocks[2];
    QComboBox* minQuality = nullptr;
    QComboBox* smoothing = nullptr;
    QLineEdit* latency = nullptr;
    QLineEdit* offset = nullptr;

    int exec() override;

protected:
    void accept() override;

private:
    void BuildBlock(int index, const QString& title, int x);
    void OnConnectionChanged();
    bool m_loaded = false;
};
