#pragma once
// "Advanced Motion Sensor Configuration": the motion-sensor part of the "calibration" settings
// (offsets the router adds to motion records, sign conventions, beam steering, heave-corrected
// depths). Loads a copy of the section on start-up and hands a fresh copy back on OK; Cancel
// changes nothing. The heave offset is shown in the vertical unit of the map system.
#include <QDialog>
#include <cstdint>

class CCfg;
class CConfiguration;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CDialogMotion : public QDialog {
public:
    // config and cfg may be null (nothing is loaded or stored without config; metres without cfg).
    CDialogMotion(CConfiguration* config, const CCfg* cfg, QWidget* parent = nullptr);

    void accept() override;

    // Applies the enabled states of the two check boxes.
    void UpdateControls();

private:
    void Load();

    CConfiguration* m_config;
    std::int32_t m_unit = 9001;
    QCheckBox* m_offsets;
    QCheckBox* m_steering;
    QCheckBox* m_heaveCorrected;
    QComboBox* m_heave;
    QComboBox* m_pitch;
    QComboBox* m_roll;
    QLineEdit* m_offsetHeave;
    QLineEdit* m_offsetPitch;
    QLineEdit* m_offsetRoll;
    QLineEdit* m_beamHi;
    QLineEdit* m_beamLo;
    QList<QWidget*> m_offsetControls;
    QList<QWidget*> m_beamControls;
};
