#pragma once
// Client of the echosounder control server: a short dialogue after connecting (connection test,
// client name, then the module list and mapping once the sounder module is up), the server's
// shared ping records decoded into depth records and echo-sample blocks, and a closing message
// at stop. Messages both ways are framed by their length field.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/PluginApp.h"
#include "framework/sounder/StreamFramers.h"

class CSonarsuiteClientApp : public CPluginApp {
public:
    CSonarsuiteClientApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;
    int OpenConnection() override;

    // Builds one frame and writes it whole; false when the link is not open or the write failed.
    bool SendMessage(std::int32_t messageType, std::int32_t dataType, std::span<const std::uint8_t> payload);

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    void SendConnectionTest();
    void SendClientName();
    void RequestModuleList();
    void RequestModuleMapping();
    void OnMessage(const bvsounder::ServerMessage& message);
    void OnPingRecord(const bvsounder::ServerMessage& message);

    bvsounder::CServerFramer m_framer;
    std::vector<char> m_buffer;
    int m_dialogue = 0;   // see the dialogue states in the .cpp
};
