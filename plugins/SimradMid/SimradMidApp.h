#pragma once
// Simrad EA300 echosounder: a line that starts with the depth.
#include "framework/sounder/SounderApp.h"

class CSimradMidApp : public CSounderApp {
public:
    CSimradMidApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
