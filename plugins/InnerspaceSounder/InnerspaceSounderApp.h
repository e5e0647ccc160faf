#pragma once
// Innerspace 448 echosounder: the fixed-column depth line in tenths of the unit that
// "units" names (read for every line). The device may pause up to 5 s within a line.
#include "framework/sounder/SounderApp.h"

class CInnerspaceSounderApp : public CSounderApp {
public:
    CInnerspaceSounderApp();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
