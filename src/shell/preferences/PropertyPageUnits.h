#pragma once
// "Units": how positions, speeds, areas, volumes and sound velocities are shown. The length units
// belong to the project's coordinate system and are only shown. Loads on first show, stores on OK.
#include "shell/preferences/PropertyPage.h"

class CSurveyApp;
class QComboBox;
class QLineEdit;

class CPropertyPageUnits : public CPropertyPage {
public:
    explicit CPropertyPageUnits(CSurveyApp* app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillLists();
    void Load();

    CSurveyApp* m_app;
    QComboBox* m_position = nullptr;   // 1046
    QComboBox* m_speed = nullptr;      // 1045
    QComboBox* m_area = nullptr;       // 1015
    QComboBox* m_volume = nullptr;     // 1017
    QComboBox* m_velocity = nullptr;   // 1175
    QLineEdit* m_horizontal = nullptr; // 1078
    QLineEdit* m_vertical = nullptr;   // 1350
};
