/*
 * Runs the AIS receiver as a plug-in: OnStart loads the settings into the decoder and opens the
 * link, Process takes one line per call, and OnStop closes the link. Each line goes to the
 * monitor, if open, and then to the decoder, which delivers the records itself.
 */
#include "VesselTraffic/VesselTrafficApp.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "acquisition/PluginTypes.h"
#include "foundation/AppServices.h"
#include "foundation/DeviceConfig.h"
#include "foundation/HelperText.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"

namespace {
CVesselTrafficApp theApp;

// Fragment ages are measured with this clock because it does not jump when the system time is set.
double MonotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

bool ChecksumTestOf(const QString& parameters)
{
    QString value;
    GetParameter(parameters, value, QStringLiteral("CRC"));
    value = value.trimmed();
    if (value.isEmpty())
        return true;
    const QByteArray bytes = value.toLatin1();
    // Only leading digits count: "1" and "1x" ask for the test, while "0" and "abc" (read as 0) do
    // not.
    return std::strtol(bytes.constData(), nullptr, 10) == 1;
}

CVesselTrafficApp::CVesselTrafficApp() : CPluginApp(QStringLiteral("VesselTraffic")) {}

QString CVesselTrafficApp::GetPluginName() const
{
    return QStringLiteral("Bathovista AIS plugin");
}

QString CVesselTrafficApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for generic AIS receivers");
}

int CVesselTrafficApp::GetPluginType() const
{
    return PLUGIN_TYPE_AIS;
}

void CVesselTrafficApp::LoadSettings()
{
    CDeviceConfig record;
    GetConfig(record);
    decoder.source = static_cast<WORD>(record.id);
    // The setting is in milliseconds and the decoder wants seconds: 250 becomes 0.25.
    decoder.latency = record.latency / 1000.0;
    decoder.checkCrc = ChecksumTestOf(record.advancedOptions);
}

void CVesselTrafficApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin started.");
    // Settings are loaded before the link opens, so the first line already meets the right
    // checksum rule and device number.
    LoadSettings();
    if (OpenConnection() != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, QStringLiteral("General"), "Failed to open or initialize device connection");
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, QStringLiteral("General"), "Plugin is running successfully");
}

void CVesselTrafficApp::Process()
{
    if (WaitForData() != 0)
        return;
    QString line;
    if (ReadLine(line) != 0 || line.isEmpty())
        return;
    // Taken once with the latency added, so the trace and the record of a line carry the same
    // time.
    const double time = GetTimeSeconds() + decoder.latency;
    // Traced as received: the trace takes the line as text, never as a format.
    if (IsMonitorOpen())
        WriteLogText(time, LOG_RAW, RawCategory(), line);
    // Fetched for every line, so a change of host window takes effect at the next one. With
    // neither window nor sink a record would have no taker, so decoding is skipped, though the
    // line has been traced.
    decoder.window = hostWindow.load();
    if (!decoder.window && !decoder.sink)
        return;
    const QByteArray narrow = WideToAnsi(line);
    // Two clocks are passed: the monotonic one ages fragments, and the calendar one gives the
    // reception second.
    decoder.HandleLine(std::string(narrow.constData(), static_cast<std::size_t>(narrow.size())), MonotonicSeconds(),
                       time, static_cast<std::uint32_t>(std::time(nullptr)));
}

void CVesselTrafficApp::OnStop()
{
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, QStringLiteral("General"), "Plugin stopped.");
}
