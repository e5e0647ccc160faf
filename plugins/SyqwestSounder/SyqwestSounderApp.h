#pragma once
// SyQwest echosounders: the PMC depth line and the ODOM and DESO 25 outputs they can
// emulate, chosen by "protocol" (read for every line).
#include "framework/sounder/SounderApp.h"

class CSyqwestSounderApp : public CSounderApp {
public:
    CSyqwestSounderApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
