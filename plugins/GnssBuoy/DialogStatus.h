#pragma once
// The GNSS buoy's status window: its mode, execution level, battery, recording mode and files,
// and immersion, read every second; three buttons switch the buoy's own recording.
#include <QDialog>
#include <QString>
#include <functional>
#include <mutex>

#include "GnssBuoy/BuoyDecoder.h"

class QPushButton;
class QTreeWidget;

class CDialogStatus : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 3001,
        IDC_GRID = 3001,
        IDC_RECORDING_ON = 3002,
        IDC_RECORDING_OFF = 3003,
        IDC_RECORDING_PAUSE = 3004,
        TIMER_ID = 124,
    };

    // The window shows the status under its lock and hands commands to 'sendCommand'.
    CDialogStatus(BuoyStatus* status, std::mutex* statusLock, std::function<void(const QString&)> sendCommand,
                  QWidget* parent = nullptr);

    // The rows of the status, rebuilt from the fields.
    void Refresh();
    void OnRecordingOn();
    void OnRecordingOff();
    void OnRecordingPause();
    // Adds one row under the group (not editable).
    void AddStatusProperty(const QString& group, const QString& name, const QString& value);

    QTreeWidget* grid = nullptr;
    QPushButton* onButton = nullptr;
    QPushButton* offButton = nullptr;
    QPushButton* pauseButton = nullptr;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    BuoyStatus* m_status;
    std::mutex* m_lock;
    std::function<void(const QString&)> m_send;
    int m_timer = 0;
};
