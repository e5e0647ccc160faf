#pragma once
// The base of the output plug-ins: they read nothing from their link, they send the host's live
// state to another system. The host hands a copy of the active vessel's state through Forward
// (on its own thread), its lengths in metres whatever the project's units; the worker thread takes its own copy of it under the same lock, so it
// never formats a state that is half overwritten. A heartbeat goes to the host about once a
// second, so the device counts as delivering.
#include <QString>
#include <cstdint>
#include <mutex>

#include "acquisition/GlobalData.h"
#include "framework/PluginApp.h"

class COutputPluginApp : public CPluginApp {
public:
    explicit COutputPluginApp(const QString& shortName);

    int GetPluginType() const override;   // PLUGIN_TYPE_NMEA: the host forwards its live state

    // A copy of the latest state, taken under the live-state lock. Before the first Forward every
    // value is zero (sound velocity 1500).
    CGlobalData Snapshot() const;

    // The link as the framework opens it; a UDP link without a remote port sends to the port
    // the settings name (the only one the configuration dialog offers).
    int OpenConnection() override;

protected:
    void OnForward(const CGlobalData& snapshot) override;

    // Posts a heartbeat record when more than a second passed since the last one (only while the
    // host window is known).
    void Heartbeat();

    // Opens the link as worker thread 1 starts: "Plugin started.", then on failure run state 2
    // and the failure text, else the success text. 0 when the link is open.
    int StartOutputLink(const char* failureText, const char* successText);

private:
    mutable std::mutex m_liveLock;
    CGlobalData m_live;
    std::uint64_t m_lastHeartbeat = 0;
};
