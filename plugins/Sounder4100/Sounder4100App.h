#pragma once
// ELAC LAZ 4100 echosounder: the two-value depth line in centimetres. An annotation
// becomes the sounder's event mark; its text is not sent.
#include "framework/sounder/SounderApp.h"

class CSounder4100App : public CSounderApp {
public:
    CSounder4100App();

protected:
    bvsounder::SounderReading Decode(const QByteArray& line) override;
};
