#pragma once
// Simrad EA200 echosounder: "D" telegrams of the depth in tenths or as written.
#include "framework/sounder/SounderApp.h"

class CSimradCompactApp : public CSounderApp {
public:
    CSimradCompactApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
