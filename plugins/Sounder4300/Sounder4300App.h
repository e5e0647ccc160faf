#pragma once
// ELAC Hydrostar LAZ 4300 echosounder: the "$PELACSDS" depth sentence.
#include "framework/sounder/SounderApp.h"

class CSounder4300App : public CSounderApp {
public:
    CSounder4300App();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
