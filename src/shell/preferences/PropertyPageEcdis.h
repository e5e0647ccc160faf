#pragma once
// "ECDIS": depth contours (shown in the project's vertical unit, kept in metres) and display
// switches of the electronic chart presentation. Loads on first show, stores on OK.
#include "shell/preferences/PropertyPage.h"

class CSurveyApp;
class QCheckBox;
class QLabel;
class QLineEdit;

class CPropertyPageEcdis : public CPropertyPage {
public:
    explicit CPropertyPageEcdis(CSurveyApp* app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;

private:
    CSurveyApp* m_app;
    QLineEdit* m_shallow = nullptr;   // 1077
    QLineEdit* m_safety = nullptr;    // 1078
    QLineEdit* m_deep = nullptr;      // 1345
    QLabel* m_units[3] = {};          // 1253, 1225, 1161
    QCheckBox* m_soundings = nullptr; // 1193
    QCheckBox* m_text = nullptr;      // 1266
    QCheckBox* m_symbols = nullptr;   // 1018
    QCheckBox* m_simplified = nullptr;// 1164
    QCheckBox* m_updates = nullptr;   // 1372
};
