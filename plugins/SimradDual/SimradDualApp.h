#pragma once
// Simrad EA400/EA500 echosounders: the depth telegram "D<channel>,<8 characters>,<depth>" of
// several depth channels, two of which the user picks as the low- and high-frequency depths.
#include "framework/sounder/SounderApp.h"

class CSimradDualApp : public CSounderApp {
public:
    CSimradDualApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
