#pragma once
// Single-beam echosounder whose control software sends depth ("D"), echo-sample ("Q") and NMEA
// 0183 datagrams to one UDP port.
#include <memory>

#include "acquisition/NMEAParser.h"
#include "framework/Udp.h"
#include "framework/sounder/DatagramSounderApp.h"
#include "framework/sounder/SounderDatagrams.h"

class CKongsbergSounderApp : public CDatagramSounderApp {
public:
    CKongsbergSounderApp();

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    void HandleDepth(const bvsounder::Bytes& datagram, double time);
    void HandleSentence(const bvsounder::Bytes& datagram, double time);
    void HandleSamples(const bvsounder::Bytes& datagram, double time);

    std::uint16_t m_port = 20000;
    std::uint16_t m_lowChannel = 2;
    std::uint16_t m_highChannel = 1;
    // The level range and ping number run on from one start to the next.
    bvsounder::CKongsbergEchoScale m_scale;
    std::unique_ptr<CNMEAParser> m_parser = std::make_unique<CNMEAParser>();
    CUdp m_socket;
    std::vector<std::uint8_t> m_buffer;
    DropNote m_dropped;
};
