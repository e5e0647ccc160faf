/*
 * Receives echosounder datagrams over UDP and posts what each one holds: a depth with its
 * echogram, or a navigation sentence that goes through the NMEA parser. OnStart reads the
 * settings, binds both ports and prepares the parser. Process then handles one datagram per call,
 * using the channel numbers stored at start, and OnStop closes the ports. The dialog groups at the
 * top edit the same parameters that OnStart reads.
 */
#include "OdomEthernet/OdomEthernetApp.h"

#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/sounder/ui/EthernetSounderDialog.h"

namespace {

const QString kOdomGeneral = QStringLiteral("General");

CDatagramSounderApp::Texts OdomTexts()
{
    return {QStringLiteral("Odom MK3 Ethernet Plugin for Bathovista"), QStringLiteral("Plugin for Odom MK3 Ethernet Protocol"),
            PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_ECHOGRAM};
}

COdomEthernetApp theApp;

QList<CEthernetSounderDialog::Group> OdomGroups()
{
    using D = CEthernetSounderDialog;
    // The values must equal the digit a datagram carries for its channel, since Process compares
    // them as numbers.
    const QList<QPair<QString, int>> channels = {
        {QStringLiteral("Channel 1"), 1}, {QStringLiteral("Channel 2"), 2}, {QStringLiteral("Channel 3"), 3}};
    return {
        {QStringLiteral("TCP/IP Settings"),
         {D::Number(QStringLiteral("UDP Data Port:"), QStringLiteral("portD"), 1600),
          D::Number(QStringLiteral("UDP Control Port:"), QStringLiteral("portC"), 1601)}},
        {QStringLiteral("Channel Assignment"),
         {D::List(QStringLiteral("Hi Frequency:"), QStringLiteral("channelHi"), channels, 1),
          D::List(QStringLiteral("Lo Frequency:"), QStringLiteral("channelLo"), channels, 2)}},
        {QStringLiteral("Advanced"), {D::Latency()}},
    };
}

QString OdomNote()
{
    return QStringLiteral("To connect an Odom echosounder using a serial port, please use the \"OdomSounder\" plugin.");
}

} // namespace

COdomEthernetApp::COdomEthernetApp()
    : CDatagramSounderApp(QStringLiteral("OdomEthernet"), OdomTexts())
{
}

void COdomEthernetApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kOdomGeneral, "Plugin started.");
    // The settings are copied into members here only, so a changed port or channel takes effect at
    // the next start. The fallbacks repeat the defaults of the dialog and must stay equal to them.
    m_dataPort = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("portD"), 10, 1600));
    m_controlPort = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("portC"), 10, 1601));
    m_highChannel = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("channelHi"), 10, 1));
    m_lowChannel = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("channelLo"), 10, 2));
    if (m_data.Open(m_dataPort) != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kOdomGeneral, "Failed to open or initialize data port [%ld]",
                 static_cast<long>(m_dataPort));
        // Leaves before the parser is set up and before success is logged, so the failed state
        // stands.
        return;
    }
    if (m_control.Open(m_controlPort) != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kOdomGeneral, "Failed to open or initialize control port [%ld]",
                 static_cast<long>(m_controlPort));
        return;
    }
    // The parser posts its records by itself, so it needs the device id and the host window before
    // the first sentence arrives.
    m_parser->SetDeviceId(config.id);
    m_parser->SetWindow(hostWindow.load());
    m_parser->SetLatency(0.0);
    m_parser->SetSentenceMask(0xFFFFFFFFu);
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kOdomGeneral, "Plugin is running successfully.");
}

void COdomEthernetApp::Process()
{
    const int size = ReceiveDatagram(m_data, m_buffer, bvsounder::kOdomDatagramMax, 500, true);
    // Taken once, right after the receive, so depth, echogram, sentence and trace of one datagram
    // share one time.
    const double time = RecordTime();
    // Also catches an empty or failed receive, so that a negative size never reaches the cast to
    // size_t below.
    if (size < 8)
        return;
    const bvsounder::Bytes datagram(m_buffer.data(), static_cast<std::size_t>(size));
    const bvsounder::OdomDatagram decoded = bvsounder::DecodeOdomEthernet(datagram);
    if (!decoded.header)
        return;
    if (IsMonitorOpen())
        TraceRaw(time, QStringLiteral("Header = [%1], Bytes received = [%2]")
                           .arg(QString::fromLatin1(decoded.headerText.data(), static_cast<qsizetype>(decoded.headerText.size())))
                           .arg(size));
    // Noting the drop does not end the call; whatever was decoded is still posted below.
    if (decoded.lied)
        NoteDropped(m_dropped, "Channel", datagram.size());
    if (decoded.depth) {
        // Turns the channel character into its number: '1' becomes 1, which with the default
        // settings is the high frequency. Channel '3' then matches neither setting, and only its
        // echogram is posted.
        const int channel = decoded.channel - '0';
        if (channel == m_highChannel) {
            auto* depth = new CRawDataDepth;
            depth->depthHi = *decoded.depth;
            PostRecord(depth, time, 2);
        }
        // Not an else branch: when both frequencies are set to the same channel, its depth is
        // posted twice, once as high and once as low.
        if (channel == m_lowChannel) {
            auto* depth = new CRawDataDepth;
            depth->depthLo = *decoded.depth;
            PostRecord(depth, time, 1);
        }
        PostRecord(bvsounder::NewEchoRecord(decoded.echo), time, 1);
    }
    if (decoded.sentence) {
        m_parser->ParseAndPost(decoded.sentence->c_str(), time);
        TraceRaw(time, QString::fromLatin1(decoded.sentence->data(), static_cast<qsizetype>(decoded.sentence->size())));
    }
}

void COdomEthernetApp::OnStop()
{
    m_control.Close();
    m_data.Close();
    WriteLog(GetTimeSeconds(), LOG_INFO, kOdomGeneral, "Plugin stopped.");
}

BV_ETHERNET_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Odom MK3 Ethernet Plugin Config"), OdomGroups(), OdomNote(), {})
