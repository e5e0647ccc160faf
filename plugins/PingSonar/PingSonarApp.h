#pragma once
// The Ping sonar's binary protocol: framed little-endian messages introduced by "BR" with a
// payload length and a byte-sum checksum. The plug-in asks the sonar to stream its profile
// messages while it runs and posts the distance of each message with a non-zero confidence
// as the high-frequency depth.
#include "framework/PluginApp.h"
#include "framework/sounder/StreamFramers.h"

class CPingSonarApp : public CPluginApp {
public:
    CPingSonarApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;
    int OpenConnection() override;

    // The message the sonar is asked to stream (its id goes in the start and stop requests).
    static constexpr std::uint16_t kStreamedMessage = bvsounder::kPingProfile;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    void SendRequest(std::uint16_t id);
    void OnFrame(const bvsounder::PingFrame& frame);

    bvsounder::CPingFramer m_framer;
};
