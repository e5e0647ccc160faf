#pragma once
// The NMEA 0183 output: twice a second the host's live state goes out over the plug-in's serial
// port, TCP connection or UDP socket as the sentences of CNMEAEncoder.
#include <memory>

#include "SentenceOutput/NMEAEncoder.h"
#include "framework/OutputPluginApp.h"

class CSentenceOutputApp : public COutputPluginApp {
public:
    CSentenceOutputApp();
    ~CSentenceOutputApp() override;

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    QString GetPluginVersion() const override;

    static constexpr unsigned kPassPauseMs = 500;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    std::unique_ptr<CNMEAEncoder> m_encoder;
    std::vector<std::string> m_sentences;
};
