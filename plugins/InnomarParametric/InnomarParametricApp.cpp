/*
 * Reads a byte stream from an Innomar sounder over the network and posts depths and echo blocks
 * for each ping. Process appends each read to the framer, takes out the pings that are complete
 * and passes them to PostPing. The framer carries unfinished bytes from one read to the next and
 * is reset whenever a connection is opened. OnStart sets which channel is low and which is high
 * frequency, and PostPing relies on that for both depths and echoes.
 */
#include "InnomarParametric/InnomarParametricApp.h"

#include <cstdlib>

#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginHelpers.h"
#include "framework/sounder/ui/TcpSounderDialog.h"

namespace {

const QString kGeneral = QStringLiteral("General");
constexpr int kReadSize = 16384;

CInnomarParametricApp theApp;

// Reads leading decimal digits and ignores what follows: "2 x" gives 2. The default is returned
// for an empty value or one without a leading number, such as "abc"; a plain 0 is a number and is
// returned as such.
long DecimalParameter(const QString& parameters, const QString& key, long defaultValue)
{
    QString value;
    GetParameter(parameters, value, key);
    const QByteArray bytes = value.trimmed().toLatin1();
    if (bytes.isEmpty())
        return defaultValue;
    char* end = nullptr;
    const long number = std::strtol(bytes.constData(), &end, 10);
    return end == bytes.constData() ? defaultValue : number;
}

CTcpSounderDialog::Layout DialogLayout()
{
    CTcpSounderDialog::Layout l;
    l.caption = QStringLiteral("Innomar InnomarParametric Configuration");
    l.addressLabel = QStringLiteral("TCP/IP Address:");
    l.portLabel = QStringLiteral("TCP Data Port:");
    const QList<QPair<QString, int>> channels = {{QStringLiteral("Channel 1"), 1}, {QStringLiteral("Channel 2"), 2}};
    // The preselected channels, 2 for high and 1 for low, match the defaults in OnStart. Change
    // them together, or an unsaved setting would show one assignment and run with another.
    l.lists = {{QStringLiteral("Hi Frequency:"), QStringLiteral("channelHi"), channels, 2},
               {QStringLiteral("Lo Frequency:"), QStringLiteral("channelLo"), channels, 1}};
    l.listGroup = QStringLiteral("Channel Assignment");
    l.latencyGroup = QStringLiteral("Advanced");
    return l;
}

} // namespace

CInnomarParametricApp::CInnomarParametricApp()
    : CPluginApp(QStringLiteral("InnomarParametric"))
{
    // Starting values only: the same port on both sides and a sounder on this machine.
    config.connection = 1;
    config.socketType = 0;
    config.socketPortLocal = 4001;
    config.socketPortRemote = 4001;
    config.hostName = QStringLiteral("127.0.0.1");
}

QString CInnomarParametricApp::GetPluginName() const
{
    return QStringLiteral("Innomar InnomarParametric Ethernet Plugin for Bathovista");
}

QString CInnomarParametricApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for Innomar InnomarParametric sounders and sub bottom profilers");
}

int CInnomarParametricApp::GetPluginType() const
{
    return PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_ECHOGRAM;
}

int CInnomarParametricApp::OpenConnection()
{
    // A new connection starts a new stream: nothing of the last one is kept.
    m_framer.Reset();
    return CPluginApp::OpenConnection();
}

void CInnomarParametricApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin started.");
    // On failure the channels stay unread and the state is set to failed.
    if (OpenConnection() != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to connect!");
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    // Read once per start, so a changed assignment applies from the next start.
    m_channelLo = static_cast<int>(DecimalParameter(config.advancedOptions, QStringLiteral("channelLo"), 1));
    m_channelHi = static_cast<int>(DecimalParameter(config.advancedOptions, QStringLiteral("channelHi"), 2));
    // Both log lines go by the low channel: with channelLo at 2, channel 1 is logged as high and
    // channel 2 as low.
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Sounder Channel 1 = [%s]",
             m_channelLo == 1 ? "Lo Frequency" : "Hi Frequency");
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Sounder Channel 2 = [%s]",
             m_channelLo == 2 ? "Lo Frequency" : "Hi Frequency");
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Plugin is running successfully.");
}

void CInnomarParametricApp::Process()
{
    if (WaitForData() != 0)
        return;
    char buffer[kReadSize];
    // One read can hold part of a ping, exactly one or several, because a stream keeps no message
    // borders. Zero or a negative count brings no bytes, and the framer stays as it was.
    const int count = ReadBytes(buffer, kReadSize);
    if (count <= 0)
        return;
    // The record time of a ping is that of the read that completed its header.
    m_framer.Append(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(count), RecordTime());
    bvsounder::InnomarPing ping;
    // Takes out every ping that is complete before waiting again; otherwise a finished ping would
    // lie in the framer until more data came.
    while (m_framer.Next(ping))
        PostPing(ping);
}

void CInnomarParametricApp::PostPing(const bvsounder::InnomarPing& ping)
{
    // Without a host window no record is built, but the monitor text below is still written.
    if (hostWindow.load()) {
        // Maps the header's two depths to low and high by the channel assignment; the flags
        // returned with them go out with the record.
        const bvsounder::FramedDepth d = bvsounder::InnomarDepths(ping.header, m_channelLo, m_channelHi);
        auto* depth = new CRawDataDepth;
        depth->depthLo = d.depthLo;
        depth->depthHi = d.depthHi;
        // The depth goes out before the echo blocks, and all of them carry the ping's own time, so
        // they can be matched.
        PostRecord(depth, ping.time, static_cast<std::uint16_t>(d.flags));
        for (int channel = 1; channel <= 2; ++channel) {
            // A null result means there is no echo record for this channel; the other one is still
            // tried.
            if (CRawDataBin* block = bvsounder::NewEchoRecord(bvsounder::InnomarEchoBlock(ping, channel, m_channelHi)))
                PostRecord(block, ping.time, 1);
        }
    }
    if (IsMonitorOpen()) {
        // The header text is copied with an explicit length, so it needs no terminating zero.
        const QByteArray text(reinterpret_cast<const char*>(ping.text.data()), static_cast<qsizetype>(ping.text.size()));
        // The text is passed as an argument, not as the format, so a percent sign in it does no
        // harm. The temporary UTF-8 bytes live until the call returns, which keeps the pointer
        // valid.
        WriteLog(GetTimeSeconds(), LOG_RAW, RawCategory(),
                 "Received header = [%s], Depth1 = [%u], Depth2 = [%u], Samples1 = [%u], Samples2 = [%u], "
                 "BitsPerSample = [%u]",
                 QString::fromLatin1(text).toUtf8().constData(), ping.header.depthCm[0], ping.header.depthCm[1],
                 ping.header.count[0], ping.header.count[1], static_cast<unsigned>(ping.header.bitsPerSample));
    }
}

void CInnomarParametricApp::OnStop()
{
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin stopped.");
}

BV_TCP_SOUNDER_EXPORT_CONFIGURE(DialogLayout())
