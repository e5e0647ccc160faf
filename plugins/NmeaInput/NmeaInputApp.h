#pragma once
// The general NMEA 0183 device plug-in: sentences from one serial, TCP or UDP link become
// records for the host, for the sentence kinds the user selected (parameter "sentences").
#include <atomic>
#include <cstdint>

#include "NmeaInput/NmeaSentenceParser.h"
#include "framework/PluginApp.h"

class CNmeaInputApp : public CPluginApp {
public:
    CNmeaInputApp();

    QString GetPluginName() const override;
    QString GetPluginDesc() const override;
    int GetPluginType() const override;

    // Device number, latency and sentence mask from the newest settings; safe while the
    // worker parses (each value is read once per sentence).
    void LoadSentenceFilter();

    // Parses one sentence received at 'time' and posts its records.
    void ParseSentence(double time, const char* text);

    CNmeaSentenceParser parser;
    std::atomic<std::uint32_t> sentenceMask{0xFFFFFFFFu};
    std::atomic<double> latencySeconds{0.0};
    std::atomic<std::uint32_t> sourceId{0};

protected:
    void OnStart() override;
    void Process() override;
    void OnStop() override;
};

// The sentence mask of a parameter string ("sentences", hexadecimal; all bits when absent).
std::uint32_t SentenceMaskOf(const QString& parameters);
