#pragma once
// The simulator plug-in: a device without a device. Its window sets a vessel's values; while the
// simulation runs, the worker thread moves the vessel along its heading every 100 ms and posts a
// GNSS receiver's, an echosounder's, a motion sensor's and a sound velocity probe's records to
// the host.
#include <QPointer>

#include "Simulator/Simulation.h"
#include "framework/PluginApp.h"

class CDialogConfig;

class CSimulatorApp : public CPluginApp {
public:
    CSimulatorApp();
    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    QString GetPluginVersion() const override;
    int GetPluginType() const override;

    QPointer<CDialogConfig> window;   // the simulator window while the plug-in is started
    CSimulation simulation;            // the vessel the window sets and the worker moves

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnCreateWindow() override;
    void OnDestroyWindow() override;
};
