#include "NmeaInput/NmeaInputApp.h"

#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {
CNmeaInputApp theApp;
}

std::uint32_t SentenceMaskOf(const QString& parameters)
{
    QString value;
    GetParameter(parameters, value, QStringLiteral("sentences"));
    bool ok = false;
    const std::uint32_t mask = value.trimmed().toUInt(&ok, 16);
    return ok ? mask : 0xFFFFFFFFu;
}

CNmeaInputApp::CNmeaInputApp()
    : CPluginApp(QStringLiteral("NMEA0001"))
{
}

QString CNmeaInputApp::GetPluginName() const
{
    return QStringLiteral("Bathovista NMEA0183 plugin #1");
}

QString CNmeaInputApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for generic NMEA0183 device #1");
}

int CNmeaInputApp::GetPluginType() const
{
    return PLUGIN_TYPE_NMEA;
}

void CNmeaInputApp::LoadSentenceFilter()
{
    CDeviceConfig record;
    GetConfig(record);
    sourceId = static_cast<std::uint32_t>(record.id);
    latencySeconds = record.latency / 1000.0;
    sentenceMask = SentenceMaskOf(record.advancedOptions);
}

void CNmeaInputApp::ParseSentence(double time, const char* text)
{
    parser.source = sourceId.load();
    parser.latency = latencySeconds.load();
    parser.sentenceMask = sentenceMask.load();
    parser.window = hostWindow.load();
    const int refused = parser.refusedSentences;
    parser.ParseSentence(time, text);
    if (parser.refusedSentences != refused)
        WriteLog(GetTimeSeconds(), LOG_WARNING, QStringLiteral("General"), "NMEA sentence refused (%s; %d so far): %s",
                 parser.lastRefusal.c_str(), parser.refusedSentences, text);
}

void CNmeaInputApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin started.");
    LoadSentenceFilter();
    if (OpenConnection() != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"),
                 "Failed to open or initialize device connection.");
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"), "Plugin is running successfully.");
}

void CNmeaInputApp::Process()
{
    if (WaitForData() != 0)
        return;
    QString received;
    if (ReadLine(received) != 0 || received.isEmpty())
        return;
    const double time = GetTimeSeconds() + latencySeconds.load();
    // A UDP datagram may carry several sentences (one datagram per epoch), each on its line.
    ForEachLine(received, [&](const QString& line) {
        // The line goes to the trace and to the parser as received ("%" is data, not a format).
        if (IsMonitorOpen())
            WriteLogText(time, LOG_RAW, RawCategory(), line);
        const qsizetype dollar = line.indexOf(QLatin1Char('$'));
        if (dollar < 0)
            return;
        const QByteArray text = WideToAnsi(line.mid(dollar));
        ParseSentence(time, text.constData());
    });
}

void CNmeaInputApp::OnStop()
{
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin stopped.");
}
