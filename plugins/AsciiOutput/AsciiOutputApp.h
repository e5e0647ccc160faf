#pragma once
// The ASCII output: the host's live state goes out over the plug-in's serial port, TCP
// connection or UDP socket as lines in the user's own format (AsciiFormatter.h), one line per
// interval. Settings (device parameters): "format", "interval" (ms, 1000 when absent), "unitsH"
// and "unitsV" (EPSG unit codes, 9001 when absent). They are read for every line, so a change
// takes effect with the next one.
#include <cstdint>

#include "framework/OutputPluginApp.h"

class CAsciiOutputApp : public COutputPluginApp {
public:
    CAsciiOutputApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    QString GetPluginVersion() const override;

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;

private:
    std::uint64_t m_lastLine = 0;
    std::uint32_t m_interval = 1000;
};
