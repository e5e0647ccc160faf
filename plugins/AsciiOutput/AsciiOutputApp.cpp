/*
 * Sends a formatted line of the vessel's state over the output link at a set interval. Process
 * runs in short passes: it waits briefly for a stop, gives a heartbeat, and once the interval has
 * passed reads the settings, takes a snapshot, formats it and writes it. OnStart opens the link
 * that Process writes to, and OnStop closes it.
 */
#include "AsciiOutput/AsciiOutputApp.h"

#include <ctime>

#include "AsciiOutput/AsciiFormatter.h"
#include "AsciiOutput/DialogAsciiConfig.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "platform/Clock.h"

namespace {

CAsciiOutputApp theApp;

std::uint32_t IntervalOf(const QString& parameters)
{
    return static_cast<std::uint32_t>(GetParameterInt(parameters, QStringLiteral("interval"), 1000));
}

} // namespace

BV_PLUGIN_EXPORT_FORWARD()

CAsciiOutputApp::CAsciiOutputApp()
    : COutputPluginApp(QStringLiteral("AsciiOutput")), m_lastLine(bvplatform::TickCount64())
{
}

QString CAsciiOutputApp::GetPluginName() const
{
    return QStringLiteral("ASCII output Plugin for Bathovista");
}

QString CAsciiOutputApp::GetPluginDesc() const
{
    return GetPluginName();
}

QString CAsciiOutputApp::GetPluginVersion() const
{
    return QStringLiteral("9.4.32.1118");
}

void CAsciiOutputApp::OnStart()
{
    StartOutputLink("Failed to open or initialize connection.", "Plugin is running successfully.");
}

void CAsciiOutputApp::Process()
{
    if (WaitForStop(10))
        return;
    Heartbeat();
    if (bvplatform::TickCount64() - m_lastLine < m_interval)
        return;
    // The newest settings, also those given while the plug-in runs.
    CDeviceConfig settings;
    GetConfig(settings);
    const QString& parameters = settings.advancedOptions;
    QString format;
    GetParameter(parameters, format, QStringLiteral("format"));
    // Leaves m_lastLine untouched, so the next pass looks again and a format entered later is used
    // without waiting another interval.
    if (format.isEmpty())
        return;
    const auto unitsH = static_cast<std::int32_t>(GetParameterInt(parameters, QStringLiteral("unitsH"), 9001));
    const auto unitsV = static_cast<std::int32_t>(GetParameterInt(parameters, QStringLiteral("unitsV"), 9001));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const CGlobalData state = Snapshot();
    const QString line = FormatAsciiLine(format, state, unitsH, unitsV, local);
    const QByteArray bytes = WideToAnsi(line);
    // The monitor shows a line only after its write has succeeded.
    if (!bytes.isEmpty() && WriteAll(bytes.constData(), static_cast<int>(bytes.size())) == 0 && IsMonitorOpen())
        WriteLogText(RecordTime(), LOG_RAW, RawCategory(), line);
    // Also restarted after a failed write, so the next attempt waits a full interval.
    m_lastLine = bvplatform::TickCount64();
    // A changed interval counts from this line on; the wait before it still ran on the old one.
    m_interval = IntervalOf(parameters);
}

void CAsciiOutputApp::OnStop()
{
    StopDeviceLink();
}

BV_PLUGIN_EXPORT_CONFIGURE(CDialogAsciiConfig)
