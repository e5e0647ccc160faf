#pragma once
// The simulator window: start position, movement, the simulated sensors' values and switches,
// and the Start, Stop and Reset buttons of the simulation, which the plug-in's worker thread steps
// every 100 ms. Every change goes to the simulation at once and is kept in the profile section
// "Preferences/Simulator". With the host's main window as parent it is a tool window of it: above
// the main window, below the program's dialogs and boxes.
#include <QDialog>
#include <QString>

#include "foundation/DeviceConfig.h"

class CEditLatLon;
class CSimulatorApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QMoveEvent;
class QResizeEvent;
class QTimer;

class CDialogConfig : public QDialog {
public:
    explicit CDialogConfig(CSimulatorApp* app, QWidget* parent = nullptr);
    ~CDialogConfig() override;

    // One simulation step now, with the values shown (what the worker does every 100 ms).
    void OnTimer();
    // Hands the values shown to the simulation.
    void PublishValues();
    void OnStart();
    void OnStop();
    void OnReset();
    // Steps a value as its spin buttons do: delta -1 is the upper arrow (the value grows).
    void OnSpin(int spinId, int delta);
    void SetDisplayStyle(int style);
    void EnableGroups();
    void SaveProfile();
    void LoadProfile();

    // The profile held a placement of the window, which it was given.
    bool PlacementRestored() const { return m_placementRestored; }

    // The window has no close button; Escape does not close it either.
    void reject() override {}

protected:
    // A move or resize by the user (or the window manager) stores the window's place shortly after
    // it ends, and at the latest when the window goes, so that the next start shows it there.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    CDeviceConfig config;

private:
    struct Value {
        QLineEdit* edit;
        QString* text;
    };
    void ReadControls();
    void PlacementChanged();
    void StorePlacement();
    void ShowMembers();
    QLineEdit* AddValue(class QGridLayout* grid, int row, int id, const QString& label, const QString& unit,
                        QString* member, int spinId, QLabel** labelOut = nullptr, QLabel** unitOut = nullptr);

    CSimulatorApp* m_app;
    bool m_loading = false;
    bool m_placementRestored = false;
    QTimer* m_placementSave = nullptr;   // the pending store of a moved or resized window's place
    QString m_heading = QStringLiteral("0.0"), m_speed = QStringLiteral("0.0"), m_depthHi = QStringLiteral("0.00"),
            m_depthLo = QStringLiteral("0.00"), m_roll = QStringLiteral("0.0"), m_pitch = QStringLiteral("0.0"),
            m_heave = QStringLiteral("0.00"), m_elevation = QStringLiteral("0.00"),
            m_velocity = QStringLiteral("1500.00");
    int m_enableSounder = 1, m_enableMotion = 1, m_enableVelocity = 1;
    CEditLatLon* m_longitude = nullptr;
    CEditLatLon* m_latitude = nullptr;
    QComboBox* m_fix = nullptr;
    QCheckBox* m_checkSounder = nullptr;
    QCheckBox* m_checkMotion = nullptr;
    QCheckBox* m_checkVelocity = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_reset = nullptr;
    QList<Value> m_values;
    QList<QWidget*> m_sounderControls, m_motionControls, m_velocityControls;
};
