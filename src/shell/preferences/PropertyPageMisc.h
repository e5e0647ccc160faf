#pragma once
// "Miscellaneous": buttons opening the settings dialogs that are not about the map or devices.
// Each dialog loads and stores its own settings on its own OK.
#include "shell/preferences/PropertyPage.h"

class CSurveyApp;

class CPropertyPageMisc : public CPropertyPage {
public:
    explicit CPropertyPageMisc(CSurveyApp* app, QWidget* parent = nullptr);

private:
    CSurveyApp* m_app;
};
