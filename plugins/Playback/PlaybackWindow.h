#pragma once
// The playback window: chooses a recorded NMEA 0183 log and replays it line by line on a timer
// through the NMEA parser, whose records go to the host window as if a device had sent them.
// Times come from the sentences themselves, on the date the log's RMC and ZDA sentences carry,
// or on the date the user gives (a log of GGA sentences alone carries none).
#include <QDialog>
#include <QFile>
#include <memory>

#include "acquisition/NMEAParser.h"
#include "foundation/DeviceConfig.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class CPlaybackWindow : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 4000,
        IDC_FILE = 4000, IDC_BROWSE = 4001, IDC_VIEW = 4002, IDC_REWIND = 4003, IDC_START = 4004,
        IDC_STOP = 4005, IDC_DEFAULT_SPEED = 4006, IDC_INCREASE = 4007, IDC_DECREASE = 4008,
        IDC_PROGRESS = 4009, IDC_TRACE = 4010, IDC_USE_DATE = 4011, IDC_DATE = 4012,
        TIMER_ID = 124,
    };
    static constexpr int kDefaultInterval = 250;

    explicit CPlaybackWindow(QWidget* parent = nullptr);
    ~CPlaybackWindow() override;

    void UpdateButtons();
    void OnBrowse();
    void OnView();
    void OnRewind();
    void OnStartPlayback();
    void OnStopPlayback();
    void OnDefaultSpeed();
    void OnIncreaseSpeed();
    void OnDecreaseSpeed();
    // One tick: opens the file, or reads, parses and posts one line.
    void OnTick();
    void SetFileName(const QString& name);
    // The date the log was recorded, or an invalid date to follow the log's own dates. Taken by
    // the parser at the next start.
    void SetLogDate(const QDate& date);
    QDate LogDate() const;

    QString fileName;
    CDeviceConfig record;
    int interval = kDefaultInterval;
    int timerId = 0;
    QFile file;
    qint64 fileSize = 0;
    std::unique_ptr<CNMEAParser> parser;

    QLineEdit* fileEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* viewButton = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* rewindButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* defaultSpeedButton = nullptr;
    QPushButton* increaseButton = nullptr;
    QPushButton* decreaseButton = nullptr;
    QListWidget* traceList = nullptr;
    QCheckBox* useDateCheck = nullptr;
    QDateEdit* dateEdit = nullptr;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void SaveState();
    void RestartTimer();
};

// The profile section of the window.
extern const char* const kPlaybackSection;
