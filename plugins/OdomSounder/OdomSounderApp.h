#pragma once
// ODOM single-beam echosounders: the single-value and the dual-channel "ET" depth lines.
#include "framework/sounder/SounderApp.h"

class COdomSounderApp : public CSounderApp {
public:
    COdomSounderApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
