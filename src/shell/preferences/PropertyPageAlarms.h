#pragma once
// "Alarms": one button per alarm, each opening that alarm's settings dialog.
#include "shell/preferences/PropertyPage.h"

class CSurveyApp;

class CPropertyPageAlarms : public CPropertyPage {
public:
    explicit CPropertyPageAlarms(CSurveyApp* app, QWidget* parent = nullptr);

private:
    CSurveyApp* m_app;
};
