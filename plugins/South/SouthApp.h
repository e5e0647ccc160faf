#pragma once
// South echosounders: their own sentence, the SDH-13D and SDE-18S outputs and the DESO 25
// and ODOM emulations, chosen by "protocol" (read for every line). One depth channel.
#include "framework/sounder/SounderApp.h"

class CSouthApp : public CSounderApp {
public:
    CSouthApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
