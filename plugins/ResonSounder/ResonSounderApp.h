#pragma once
// Reson dual-frequency echosounders: NMEA depth sentences with a talker per channel, or
// the DESO 25 emulation, chosen by "protocol" (read for every line).
#include "framework/sounder/SounderApp.h"

class CResonSounderApp : public CSounderApp {
public:
    CResonSounderApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
