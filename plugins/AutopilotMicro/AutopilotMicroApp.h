#pragma once
// The MAVLink autopilot plug-in: the autopilot's position and attitude messages become navigation
// records, each heartbeat is answered as a ground station, and a route handed over by the route
// planner is uploaded as a mission that the autopilot asks for item by item. When the autopilot
// accepts the mission the host window is told, which tells its route planner.
#include <QString>
#include <memory>

#include "AutopilotMicro/MavlinkAutopilot.h"
#include "framework/PluginApp.h"

class CWaypoints;

// The message code telling the host window that the route was sent.
constexpr unsigned kRouteSentCode = 1047;

class CAutopilotMicroApp : public CPluginApp {
public:
    CAutopilotMicroApp();
    ~CAutopilotMicroApp() override;

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    QString GetPluginVersion() const override;
    int GetPluginType() const override;

    // The local copy of the last route handed over, numbered "1" to "N"; mission items are served
    // from it. Touched only by worker thread 1.
    std::unique_ptr<CWaypoints> routeCopy;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    void LoadMessageFilter();
    void OnWake();
    bool CopyRoute();
    void StartMissionUpload();
    void HandleFrame(const bvmavlink::MavlinkMessage& frame);
    void SendMissionItem(std::uint16_t seq);
    void Send(bvmavlink::MavlinkMessage message);

    bvmavlink::CAutopilotDecoder m_decoder;
    bvmavlink::MavlinkChannelStatus m_receiving;
    bvmavlink::MavlinkChannelStatus m_sending;
    bvmavlink::MavlinkMessage m_buffer;
    bool m_receivedLastPass = false;
};
