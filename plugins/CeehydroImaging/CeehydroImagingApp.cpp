/*
 * Receives sounder and navigation datagrams on two UDP ports and posts depth, motion, echogram and
 * position data to the host. Each stream has its own start, process and stop methods, socket and
 * buffer, so either one can be switched off by setting its port to 0. Data goes from the socket
 * through a decoder, then gets its time either from the moment of reception or from the device
 * stamp through StampTime, and is posted. Navigation sentences take one more step through the NMEA
 * parser, which OnStart2 must have set up before Process2 uses it.
 */
#include "CeehydroImaging/CeehydroImagingApp.h"

#include <cstring>

#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/sounder/ui/EthernetSounderDialog.h"
#include "platform/Clock.h"

namespace {

const QString kCeeGeneral = QStringLiteral("General");
constexpr int kCeeWaitMs = 250;

CDatagramSounderApp::Texts CeeTexts()
{
    return {QStringLiteral("CEE HydroSystems CeehydroImaging plugin"),
            QStringLiteral("Plugin for CEE HydroSystems CeehydroImaging device"),
            PLUGIN_TYPE_POSITION | PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_ECHOGRAM};
}

// Defined after kCeeGeneral, so that string is constructed before the app and destroyed after it.
CCeehydroImagingApp theApp;

// The parameter names and defaults here must match those read in OnStart, OnStart2 and the two
// process methods. A default changed in one place only would make the dialog show something other
// than what runs.
QList<CEthernetSounderDialog::Group> CeeGroups()
{
    using D = CEthernetSounderDialog;
    // These values are compared directly with the channel number in a sounding.
    const QList<QPair<QString, int>> channels = {{QStringLiteral("Channel A"), 1}, {QStringLiteral("Channel B"), 2}};
    return {
        {QStringLiteral("TCP/IP Settings"),
         {D::Number(QStringLiteral("UDP Port (Position):"), QStringLiteral("portP"), 1234, QStringLiteral("(default: 1234)")),
          D::Number(QStringLiteral("UDP Port (Sounder):"), QStringLiteral("portD"), 1235, QStringLiteral("(default: 1235)"))}},
        {QStringLiteral("Channel Assignment"),
         {D::List(QStringLiteral("Hi Frequency:"), QStringLiteral("channelHi"), channels, 1, QStringLiteral("(default: 'A')")),
          D::List(QStringLiteral("Lo Frequency:"), QStringLiteral("channelLo"), channels, 2, QStringLiteral("(default: 'B')"))}},
        {QStringLiteral("Advanced"),
         {D::Latency(), D::Check(QStringLiteral("Use CeehydroImaging internal timestamps"), QStringLiteral("timeStamps"))}},
    };
}

QString CeeNote()
{
    return QStringLiteral("IMPORTANT: Use the internal timestamps only when no other plugins are used. Make sure you set "
                          "the latency to zero when using this option !");
}

} // namespace

CCeehydroImagingApp::CCeehydroImagingApp()
    : CDatagramSounderApp(QStringLiteral("CeehydroImaging"), CeeTexts())
{
}

// Rebuilds the stamp as clock text for the time parser: 45296 whole seconds give 12:34:56. The
// current time is passed along because the stamp itself carries no date.
double CCeehydroImagingApp::StampTime(std::uint32_t timeOfDayMs)
{
    const std::uint32_t seconds = timeOfDayMs / 1000;
    const QByteArray text = QByteArray::number(seconds / 3600) + ':' + QByteArray::number(seconds / 60 % 60) + ':' +
                            QByteArray::number(seconds % 60) + '.' + QByteArray::number(timeOfDayMs % 1000);
    return m_timeBase.ParseTimeOfDay(text.constData(), GetTimeSeconds());
}

void CCeehydroImagingApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kCeeGeneral, "Plugin started (Sounder).");
    m_highChannel = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("channelHi"), 10, 1));
    m_lowChannel = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("channelLo"), 10, 2));
    m_sounderPort = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("portD"), 10, 1235));
    // Port 0 switches the stream off: no socket is opened, the start still succeeds and Process
    // merely idles.
    if (m_sounderPort != 0) {
        if (m_sounder.Open(m_sounderPort) != 0) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kCeeGeneral, "Failed to open or initialize UDP data port [%ld].",
                     static_cast<long>(m_sounderPort));
            // Returning here keeps the success message below from being logged after a failed
            // open.
            SetState(PLUGIN_STATE_FAILED);
            return;
        }
        WriteLog(GetTimeSeconds(), LOG_INFO, kCeeGeneral, "Opened UDP data port [%ld].", static_cast<long>(m_sounderPort));
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kCeeGeneral, "Plugin is running successfully (Sounder).");
}

void CCeehydroImagingApp::OnStart2()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kCeeGeneral, "Plugin started (Navigation).");
    m_navigationPort = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("portP"), 10, 1234));
    // Same rule as for the sounder: port 0 leaves the socket closed and the parser without its
    // setup, which Process2 then never reaches.
    if (m_navigationPort != 0) {
        if (m_navigation.Open(m_navigationPort) != 0) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kCeeGeneral, "Failed to open or initialize UDP navigation port [%ld].",
                     static_cast<long>(m_navigationPort));
            SetState(PLUGIN_STATE_FAILED);
            return;
        }
        WriteLog(GetTimeSeconds(), LOG_INFO, kCeeGeneral, "Opened UDP navigation port [%ld].",
                 static_cast<long>(m_navigationPort));
        m_parser->SetDeviceId(config.id);
        m_parser->SetWindow(hostWindow.load());
        // The parser gets zero latency, so it adds none of its own to the time that Process2
        // passes in.
        m_parser->SetLatency(0.0);
        m_parser->SetSentenceMask(0xFFFFFFFFu);
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kCeeGeneral, "Plugin is running successfully (Navigation).");
}

void CCeehydroImagingApp::Process()
{
    if (m_sounderPort == 0) {
        // Without this pause the worker would spin, as there is no socket to wait on.
        WaitForStop(100);
        return;
    }
    const int size = ReceiveDatagram(m_sounder, m_sounderBuffer, bvsounder::kCeeDatagramMax, kCeeWaitMs, false);
    // Taken right after reception, so that the time spent on decoding and tracing does not shift
    // the record.
    const double measured = RecordTime();
    if (size < 0)
        return;
    const bvsounder::Bytes datagram(m_sounderBuffer.data(), static_cast<std::size_t>(size));
    const bvsounder::CeeDatagram decoded = bvsounder::DecodeCeeSounder(datagram);
    if (!decoded.header)
        return;
    if (IsMonitorOpen()) {
        // The text ends at the first NUL, or after 8 characters if there is none.
        const QString header = QString::fromLatin1(reinterpret_cast<const char*>(datagram.data()),
                                                   static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(datagram.data()), 8)));
        TraceRaw(measured, QStringLiteral("Header = [%1], Bytes received = [%2]").arg(header).arg(size));
    }
    // Such a datagram is noted, but its sounding, if one was decoded, is still posted below.
    if (decoded.lied)
        NoteDropped(m_dropped, "Sounder", datagram.size());
    if (!decoded.sounding)
        return;
    const bvsounder::CeeSounding& s = *decoded.sounding;
    // The option is looked up for each datagram rather than stored at start. Motion, depth and
    // echogram of one sounding share this time.
    const double time = ParameterNumber(QStringLiteral("timeStamps"), 10, 0) != 0 ? StampTime(s.timeOfDayMs) : measured;
    if (s.motion) {
        auto* motion = new CRawDataMotion;
        motion->heave = s.heave;
        motion->roll = s.roll;
        motion->pitch = s.pitch;
        PostRecord(motion, time, 7);
    }
    // A datagram carries one channel, so high and low depth go out in separate records with flags
    // 2 and 1. If both parameters name the same channel, the depth counts as high. A channel
    // matching neither gives no depth record, but its echogram is still posted.
    if (s.channel == m_highChannel) {
        auto* depth = new CRawDataDepth;
        depth->depthHi = s.depth;
        PostRecord(depth, time, 2);
    } else if (s.channel == m_lowChannel) {
        auto* depth = new CRawDataDepth;
        depth->depthLo = s.depth;
        PostRecord(depth, time, 1);
    }
    // The echo record is built from a copy of the whole datagram, because the receive buffer is
    // used again for the next one.
    PostRecord(bvsounder::NewEchoRecord(std::vector<std::uint8_t>(datagram.begin(), datagram.end())), time, 1);
}

void CCeehydroImagingApp::Process2()
{
    if (m_navigationPort == 0) {
        WaitForStop(100);
        return;
    }
    const int size = ReceiveDatagram(m_navigation, m_navigationBuffer, bvsounder::kCeeDatagramMax, kCeeWaitMs, false);
    const double measured = RecordTime();
    if (size < 0)
        return;
    const bvsounder::Bytes datagram(m_navigationBuffer.data(), static_cast<std::size_t>(size));
    if (IsMonitorOpen())
        TraceRaw(measured, QString::fromLatin1(reinterpret_cast<const char*>(datagram.data()),
                                               static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(datagram.data()),
                                                                              datagram.size()))));
    // Tracing comes before this check, so datagrams that do not decode still show up in the
    // monitor.
    const auto navigation = bvsounder::DecodeCeeNavigation(datagram);
    if (!navigation)
        return;
    const double time =
        ParameterNumber(QStringLiteral("timeStamps"), 10, 0) != 0 ? StampTime(navigation->timeOfDayMs) : measured;
    auto* trace = new CRawDataTrace;
    trace->SetText(navigation->sentence.data(), navigation->sentence.size());
    // The raw sentence is posted before it is parsed, and with the same time as the parser gets,
    // so the trace and the values from it can be matched.
    PostRecord(trace, time, 0);
    m_parser->ParseAndPost(navigation->sentence.c_str(), time);
}

void CCeehydroImagingApp::OnStop()
{
    // The socket is closed already if the port was 0 or opening failed.
    if (m_sounder.IsOpen())
        m_sounder.Close();
    WriteLog(GetTimeSeconds(), LOG_INFO, kCeeGeneral, "Plugin stopped (Sounder).");
}

void CCeehydroImagingApp::OnStop2()
{
    if (m_navigation.IsOpen())
        m_navigation.Close();
    WriteLog(GetTimeSeconds(), LOG_INFO, kCeeGeneral, "Plugin stopped (Navigation).");
}

BV_ETHERNET_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("CeehydroImaging Ethernet Plugin Configuration"), CeeGroups(),
                                     CeeNote(), {})
