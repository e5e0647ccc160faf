#pragma once
// The Airmar echo-sample output of the low-frequency channel: each ping arrives as one line with
// the depth and 900 amplitudes; each such line gives a depth record and an echo-sample block.
// The plug-in only listens.
#include "framework/sounder/SounderApp.h"

class CAirmarSounderApp : public CSounderApp {
public:
    CAirmarSounderApp();
    int GetPluginType() const override;

protected:
    bvsounder::SounderReading Decode(const QByteArray&) override { return {}; }
    void Process() override;
};
