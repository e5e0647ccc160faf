#pragma once
// ODOM echosounder over Ethernet: channel datagrams with a depth and the echogram of one of the
// three channels, and "N" datagrams carrying an NMEA 0183 sentence. A second port is bound for
// the sounder's control channel.
#include <memory>

#include "acquisition/NMEAParser.h"
#include "framework/Udp.h"
#include "framework/sounder/DatagramSounderApp.h"
#include "framework/sounder/SounderDatagrams.h"

class COdomEthernetApp : public CDatagramSounderApp {
public:
    COdomEthernetApp();

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    std::uint16_t m_dataPort = 1600;
    std::uint16_t m_controlPort = 1601;
    std::uint16_t m_lowChannel = 2;
    std::uint16_t m_highChannel = 1;
    CUdp m_data;
    CUdp m_control;   // bound, never read or written
    std::unique_ptr<CNMEAParser> m_parser = std::make_unique<CNMEAParser>();
    std::vector<std::uint8_t> m_buffer;
    DropNote m_dropped;
};
