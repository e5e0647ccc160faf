#pragma once
// "Calibration" page of the preferences: echosounder draft, motion sensor offsets and the first
// vessel's heading mode and heading offset. Lengths are shown in the vertical unit of the map
// system and stored in metres. Loads when it becomes the active tab, stores when it is left.
#include <cstdint>

#include "shell/preferences/PageServices.h"
#include "shell/preferences/PropertyPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPropertyPageCalibration : public CPropertyPage {
public:
    explicit CPropertyPageCalibration(QWidget* parent = nullptr);
    CPropertyPageCalibration(const CPageServices& services, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;

    void Load();
    void Store();
    void UpdateControls();
    // "Motion Sensor Configuration...": store, run the motion sensor dialog, reload after OK.
    void OnMotionSensor();

private:
    void Build();

    CPageServices m_services;
    std::int32_t m_unit = 9001;
    QCheckBox* m_useMotion;
    QCheckBox* m_motionOffsets;
    QCheckBox* m_sounderOffset;
    QLineEdit* m_draft;
    QLineEdit* m_heave;
    QLineEdit* m_pitch;
    QLineEdit* m_roll;
    QLabel* m_draftUnit;
    QLabel* m_heaveUnit;
    QComboBox* m_headingMode;
    QComboBox* m_headingOffset;
    QPushButton* m_motionButton;
    QList<QWidget*> m_draftControls;
    QList<QWidget*> m_motionControls;
};
