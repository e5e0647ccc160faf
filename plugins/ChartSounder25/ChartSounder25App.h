#pragma once
// DESO 20/22/25 echosounders: the tagged telegram with "DA" and "DB" depths. Whether the two
// channels are swapped is read once when the plug-in starts.
#include "framework/sounder/SounderApp.h"

class CChartSounder25App : public CSounderApp {
public:
    CChartSounder25App();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
    void ReadSessionSettings() override;

private:
    bool m_swap = false;
};
