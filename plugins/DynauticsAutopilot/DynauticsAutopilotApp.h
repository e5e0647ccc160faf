#pragma once
// The SPECTRE autopilot plug-in without a panel: the autopilot client library on the plug-in's
// link and the upload of routes from the route planner; no commands, feedback or heartbeats.
#include "framework/spectre/SpectrePluginApp.h"

class CDynauticsAutopilotApp : public CSpectrePluginApp {
public:
    CDynauticsAutopilotApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    QString GetPluginVersion() const override;

protected:
    QString DefaultLogName() const override;
    void HandleCommandDone(const SpectreCtrl_EventData& event) override;
    const char* ParseExceptionFormat() const override;
    const char* ProcessExceptionFormat() const override;
};
