#pragma once
// The parametric sub-bottom sounder's ping stream over TCP: per ping a 512-byte header with the
// depths of the two sounder channels, then the samples of both channels. Each ping gives one
// depth record (the channels mapped to the low- and high-frequency depth by "channelLo" and
// "channelHi") and one echo-sample block per channel.
#include "framework/PluginApp.h"
#include "framework/sounder/StreamFramers.h"

class CInnomarParametricApp : public CPluginApp {
public:
    CInnomarParametricApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;
    int OpenConnection() override;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    void PostPing(const bvsounder::InnomarPing& ping);

    bvsounder::CInnomarFramer m_framer;
    int m_channelLo = 1;
    int m_channelHi = 2;
};
