#pragma once
// PA200/PA500 altimeters: a plain number or the "$PADBT" sentence, chosen by "protocol"
// (read for every line). One depth channel.
#include "framework/sounder/SounderApp.h"

class CMarineAltimeterApp : public CSounderApp {
public:
    CMarineAltimeterApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
