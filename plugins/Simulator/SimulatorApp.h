#pragma once
// The simulator plug-in: a device without a device. Its window moves a vessel along a heading
// every 100 ms and posts a GNSS receiver's, an echosounder's, a motion sensor's and a sound
// velocity probe's records to the host.
#include "framework/PluginApp.h"

class CDialogConfig;

class CSimulatorApp : public CPluginApp {
public:
    CSimulatorApp();
    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    QString GetPluginVersion() const override;
    int GetPluginType() const override;

    CDialogConfig* window = nullptr;   // the simulator window while the plug-in is started

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnCreateWindow() override;
    void OnDestroyWindow() override;
};
