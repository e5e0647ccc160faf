#pragma once
// ODOM digital echosounder recorder: the "DT" depth line.
#include "framework/sounder/SounderApp.h"

class COdomRecorderApp : public CSounderApp {
public:
    COdomRecorderApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
