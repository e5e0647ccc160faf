#pragma once
// The settings dialogs of the five survey alarms, opened from the Alarms page of the
// preferences. Each shows a copy of its section of the settings store; OK takes a fresh copy,
// overwrites what the dialog edits and hands it back (config.xml is written only when the
// settings are saved); Cancel changes nothing. The enable check switches every other control.
#include <QDialog>

class CAreas;
class CCfg;
class CConfiguration;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// What the alarm dialogs share: the enable check, the "Actions" checks and the buttons.
class CDialogAlarmBase : public QDialog {
public:
    QCheckBox* enableCheck = nullptr;
    QCheckBox* pauseCheck = nullptr;
    QCheckBox* soundCheck = nullptr;

protected:
    CDialogAlarmBase(const QString& title, const QString& enableText, CConfiguration* config, QWidget* parent);
    // Adds the group of the alarm's own values, then the "Actions" group and the buttons.
    void Finish(QWidget* valuesGroup, bool actionsInGroup);
    void UpdateEnabled();
    // Base-10 integer and floating-point text as the C library reads it; 0 when it is no number.
    static long ParseLong(const QString& text);
    static double ParseDouble(const QString& text);

    CConfiguration* m_config;
};

class CDialogGpsAlarms : public CDialogAlarmBase {
public:
    enum { IDD = 484 };
    explicit CDialogGpsAlarms(CConfiguration* config, QWidget* parent = nullptr);
    QComboBox* qualityList = nullptr;
    QLineEdit* satellitesEdit = nullptr;
    QLineEdit* hdopEdit = nullptr;
    QLineEdit* ageEdit = nullptr;
    QLineEdit* beaconEdit = nullptr;

protected:
    void accept() override;
};

class CDialogBoundaryAlarm : public CDialogAlarmBase {
public:
    enum { IDD = 700 };
    CDialogBoundaryAlarm(CConfiguration* config, CAreas* areas, QWidget* parent = nullptr);
    QComboBox* boundaryList = nullptr;

protected:
    void accept() override;
};

class CDialogSounderAlarms : public CDialogAlarmBase {
public:
    enum { IDD = 495 };
    CDialogSounderAlarms(CConfiguration* config, CCfg* cfg, QWidget* parent = nullptr);
    QLineEdit* minEdit = nullptr;
    QLineEdit* maxEdit = nullptr;
    QLabel* minUnit = nullptr;
    QLabel* maxUnit = nullptr;

protected:
    void accept() override;

private:
    int m_unit = 9001;
};

class CDialogSpeedAlarm : public CDialogAlarmBase {
public:
    enum { IDD = 496 };
    explicit CDialogSpeedAlarm(CConfiguration* config, QWidget* parent = nullptr);
    QLineEdit* speedEdit = nullptr;
    QLabel* unitLabel = nullptr;

    // km/h per unit of a speed unit code (0 mph, 1 km/h, 2 kts, 3 m/s); 0 for any other code.
    static double KmhPerUnit(int code);

protected:
    void accept() override;

private:
    int m_speedUnits = 1;
};

class CDialogCrossTrackAlarm : public CDialogAlarmBase {
public:
    enum { IDD = 810 };
    CDialogCrossTrackAlarm(CConfiguration* config, CCfg* cfg, QWidget* parent = nullptr);
    QLineEdit* distanceEdit = nullptr;
    QLabel* unitLabel = nullptr;

protected:
    void accept() override;

private:
    int m_unit = 9001;
};
