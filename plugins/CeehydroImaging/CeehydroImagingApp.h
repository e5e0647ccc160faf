#pragma once
// Imaging echosounder with two UDP streams: "#CEE" sounder datagrams (depth, motion and the
// echogram of one channel) on worker thread 1, "POS" navigation datagrams with an NMEA 0183
// sentence on worker thread 2. Records may take their time from the sounder's own stamps.
#include <memory>

#include "acquisition/NMEAParser.h"
#include "acquisition/TimeStamping.h"
#include "framework/Udp.h"
#include "framework/sounder/DatagramSounderApp.h"
#include "framework/sounder/SounderDatagrams.h"

class CCeehydroImagingApp : public CDatagramSounderApp {
public:
    CCeehydroImagingApp();

    // The time of a sounder stamp (milliseconds of the local day) on the local day within 12
    // hours of now, so stamps stay on their own day across midnight.
    double StampTime(std::uint32_t timeOfDayMs);

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
    void OnStart2() override;
    void Process2() override;
    void OnStop2() override;

private:
    std::uint16_t m_sounderPort = 1235;
    std::uint16_t m_navigationPort = 1234;
    std::uint16_t m_lowChannel = 2;
    std::uint16_t m_highChannel = 1;
    CUdp m_sounder;       // thread 1 only
    CUdp m_navigation;    // thread 2 only
    std::unique_ptr<CNMEAParser> m_parser = std::make_unique<CNMEAParser>();
    CTimeStamping m_timeBase;
    std::vector<std::uint8_t> m_sounderBuffer;
    std::vector<std::uint8_t> m_navigationBuffer;
    DropNote m_dropped;
};
