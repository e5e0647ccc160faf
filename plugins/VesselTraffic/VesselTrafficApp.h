#pragma once
// The AIS receiver plug-in: VDM sentences from a serial, TCP or UDP link become AIS records for
// the host's target list. Parameter "CRC": absent, empty or 1 tests sentence checksums; any
// other value accepts lines untested.
#include <QString>
#include <mutex>

#include "VesselTraffic/AisDecoder.h"
#include "framework/PluginApp.h"

class CVesselTrafficApp : public CPluginApp {
public:
    CVesselTrafficApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;

    // Device number, latency and checksum switch from the newest settings.
    void LoadSettings();

    CAisDecoder decoder;   // worker thread 1 only

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
};

// True when the parameter string asks for checksum tests ("CRC" absent, empty or 1).
bool ChecksumTestOf(const QString& parameters);
