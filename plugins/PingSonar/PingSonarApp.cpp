/*
 * Runs a streaming echo sounder link. Opening the link sends the start request, Process feeds the
 * arriving bytes to the framer, and OnFrame turns a completed frame with a usable distance into a
 * posted depth record. The framer keeps an unfinished frame between reads, so it is emptied before
 * the link is opened. Stopping sends the stop request while the link is still up and only then
 * closes it.
 */
#include "PingSonar/PingSonarApp.h"

#include "acquisition/RawDataDepth.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/sounder/ui/SounderDialog.h"
#include "platform/Clock.h"

namespace {

const QString kGeneral = QStringLiteral("General");
constexpr int kReadSize = 4096;

CPingSonarApp theApp;

QList<CSounderDialog::Group> DialogGroups()
{
    return {{QStringLiteral("Device"), {CSounderDialog::Latency()}}};
}

} // namespace

CPingSonarApp::CPingSonarApp()
    : CPluginApp(QStringLiteral("PingSonar"))
{
}

QString CPingSonarApp::GetPluginName() const
{
    return QStringLiteral("Blue Robotics Ping Sonar Plugin for Bathovista");
}

QString CPingSonarApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for Blue Robotics Ping Sonar");
}

int CPingSonarApp::GetPluginType() const
{
    return PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_ECHOGRAM;
}

void CPingSonarApp::SendRequest(std::uint16_t id)
{
    // Start and stop requests differ only in their id; both name the same streamed message, so the
    // stop ends what the start began.
    const auto frame = bvsounder::BuildPingRequest(id, kStreamedMessage);
    WriteAll(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
}

int CPingSonarApp::OpenConnection()
{
    // One port number serves both ends of a network link.
    config.socketPortRemote = config.socketPortLocal;
    // Bytes of a frame cut off on the old link must not be joined to the first bytes of the new
    // one.
    m_framer.Reset();
    const int result = CPluginApp::OpenConnection();
    // A reopened link asks for the stream again as well.
    if (result == 0)
        SendRequest(bvsounder::kPingContinuousStart);
    return result;
}

void CPingSonarApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin started.");
    if (OpenConnection() != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open or initialize connection.");
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Plugin is running successfully.");
}

void CPingSonarApp::Process()
{
    // Both idle paths sleep for 50 ms, so repeated calls on a quiet link do not spin.
    if (WaitForData() != 0) {
        bvplatform::SleepMilliseconds(50);
        return;
    }
    char buffer[kReadSize];
    const int count = ReadBytes(buffer, kReadSize);
    if (count <= 0) {
        bvplatform::SleepMilliseconds(50);
        return;
    }
    m_framer.Append(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(count));
    bvsounder::PingFrame frame;
    // One read may complete several frames or none; what is left over waits in the framer for the
    // next read.
    while (m_framer.Next(frame))
        OnFrame(frame);
}

void CPingSonarApp::OnFrame(const bvsounder::PingFrame& frame)
{
    const double time = RecordTime();
    if (IsMonitorOpen()) {
        WriteLog(time, LOG_RAW, RawCategory(),
                 "Received message type [%u], payload size in bytes [%u], message size in bytes [%u]",
                 static_cast<unsigned>(frame.id), static_cast<unsigned>(frame.payload.size()),
                 static_cast<unsigned>(frame.bytes.size()));
    }
    std::uint32_t millimetres = 0;
    unsigned confidence = 0;
    // These tests come before the allocation, so a skipped frame leaves no record to free.
    if (!bvsounder::PingDistance(frame, millimetres, confidence) || confidence == 0 || !hostWindow.load())
        return;
    auto* depth = new CRawDataDepth;
    // Millimetres to metres: 12345 becomes 12.345. An integer divisor would drop the fraction.
    depth->depthHi = millimetres / 1000.0;
    PostRecord(depth, time, 0x2);
}

void CPingSonarApp::OnStop()
{
    SendRequest(bvsounder::kPingContinuousStop);
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin stopped");
}

BV_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Blue Robotics Ping Sonar Configuration"), DialogGroups())
