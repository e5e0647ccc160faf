/*
 * Sends the live state out as sentences. OnStart sets up the link, each Process pass takes a
 * snapshot, encodes it and writes the result, and OnStop shuts the link down.
 */
#include "SentenceOutput/SentenceOutputApp.h"

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginExports.h"

namespace {

CSentenceOutputApp theApp;

} // namespace

BV_PLUGIN_EXPORT_FORWARD()

CSentenceOutputApp::CSentenceOutputApp()
    : COutputPluginApp(QStringLiteral("SentenceOutput")), m_encoder(std::make_unique<CNMEAEncoder>())
{
}

CSentenceOutputApp::~CSentenceOutputApp() = default;

QString CSentenceOutputApp::GetPluginName() const
{
    return QStringLiteral("NMEA0183 OUT Plugin for Bathovista");
}

QString CSentenceOutputApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for NMEA0183 output");
}

QString CSentenceOutputApp::GetPluginVersion() const
{
    return QStringLiteral("9.4.32.1118");
}

void CSentenceOutputApp::OnStart()
{
    StartOutputLink("Failed to open or initialize connection", "Plugin is running successfully");
}

void CSentenceOutputApp::Process()
{
    if (WaitForStop(10))
        return;
    Heartbeat();
    // The copy makes all sentences of one pass describe the same state.
    const CGlobalData state = Snapshot();
    // Encode empties m_sentences first, so nothing from the previous pass is sent twice. Its -1
    // stands for a null state, which cannot occur here.
    m_encoder->Encode(&state, m_sentences, GetTimeSeconds());
    const bool monitor = IsMonitorOpen();
    for (const std::string& sentence : m_sentences) {
        // A sentence that cannot be sent is dropped; the next pass sends fresh ones.
        if (WriteAll(sentence.data(), static_cast<int>(sentence.size())) == 0 && monitor)
            WriteLogText(GetTimeSeconds(), LOG_RAW, RawCategory(), QString::fromLatin1(sentence.data(),
                                                                                       static_cast<qsizetype>(sentence.size())));
    }
    // With the 10 ms wait at the top, an undisturbed pass takes at least 510 ms.
    WaitForStop(kPassPauseMs);
}

void CSentenceOutputApp::OnStop()
{
    StopDeviceLink();
}
