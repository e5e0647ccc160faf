#pragma once
// The SPECTRE helm plug-in: the autopilot client library on the plug-in's link, route uploads
// from the route planner, and a control panel whose commands (mode, thrust, heading) go to the
// autopilot through the library; the autopilot's feedback comes back to the panel.
#include <atomic>

#include "framework/spectre/ControlRecord.h"
#include "framework/spectre/SpectrePluginApp.h"

class CDialogControl;

class CDynauticsHelmApp : public CSpectrePluginApp {
public:
    CDynauticsHelmApp();
    ~CDynauticsHelmApp() override;

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    QString GetPluginVersion() const override;

    // The panel's command queue (panel thread appends, worker sends and removes).
    CControlQueue commands;
    CDialogControl* panel = nullptr;
    // The panel's message handle; feedback is posted to it, never sent.
    std::atomic<HWND> panelWindow{nullptr};

protected:
    QString DefaultLogName() const override;
    void OnWake() override;
    void OnLineReceived() override;
    void OnConnectionChanged(bool state) override;
    void HandleCommandDone(const SpectreCtrl_EventData& event) override;
    void HandleFeedbackEvent(const SpectreCtrl_EventData& event) override;
    const char* ParseExceptionFormat() const override;
    const char* ProcessExceptionFormat() const override;
    void OnCreateWindow() override;
    void OnDestroyWindow() override;

private:
    void ApplyCommands();
    // Posts a heap copy of the record to the panel when it exists (the panel deletes it).
    void PostToPanel(const CControlRecord& record);
};
