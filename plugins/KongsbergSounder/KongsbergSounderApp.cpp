/*
 * Turns each datagram received on one UDP port into host records: depth messages into depth
 * records, echo messages into echogram records, and text sentences into a trace record plus a call
 * to the NMEA parser. OnStart reads the settings by key, opens the socket and sets up the parser;
 * Process then takes one datagram per call, classifies it and hands it to the matching handler
 * with one common record time. The two channel numbers read at start decide which depth counts as
 * high and which as low, and they also go into the echo scaling.
 */
#include "KongsbergSounder/KongsbergSounderApp.h"

#include <iterator>

#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/sounder/ui/EthernetSounderDialog.h"

namespace {

// Defined above theApp because objects of one source file are initialised in the order of their
// definitions, so this text exists before the application object is constructed.
const QString kKongsbergGeneral = QStringLiteral("General");

CDatagramSounderApp::Texts KongsbergTexts()
{
    return {QStringLiteral("Kongsberg KongsbergSounder series Ethernet Plugin for Bathovista"),
            QStringLiteral("Plugin for Kongsberg KongsbergSounder series Ethernet Protocol"),
            PLUGIN_TYPE_DEPTH | PLUGIN_TYPE_ECHOGRAM};
}

CKongsbergSounderApp theApp;

// Each row owns one bit of the "sentences" mask, so a stored hexadecimal 5 stands for GGA (0x1)
// and RMC (0x4). The rows are in display order, not bit order: ZDA with 0x40 comes before GSA with
// 0x10. A new row needs a bit that no other row uses.
const NmeaSentenceRow kKongsbergSentences[] = {
    {0x1, "GGA", "GPS - Global Positioning System Fix Data"},
    {0x2, "GLL", "GPS - Geographic Position, Latitude / Longitude"},
    {0x4, "RMC", "GPS - Recommended minimum specific GPS/Transit data"},
    {0x8, "VTG", "GPS - Track made good and ground speed"},
    {0x40, "ZDA", "GPS - Time and Date"},
    {0x10, "GSA", "GPS - GPS DOP and active satellites"},
    {0x20, "GSV", "GPS - GPS satellites in view"},
    {0x100, "GGK", "GPS - Trimble: Time, position, position type and DOP"},
    {0x1000, "DBK", "Echosounder - Depth below keel"},
    {0x2000, "DBS", "Echosounder - Depth below surface"},
    {0x4000, "DBT", "Echosounder - Depth below transducer"},
    {0x8000, "DPT", "Echosounder - Depth and transducer offset"},
    {0x100000, "HDG", "Heading - Heading Deviation and Variation"},
    {0x200000, "HDM", "Heading - Heading Magnetic"},
    {0x400000, "HDT", "Heading - Heading True"},
};

// The keys given here ("port", "channelHi", "channelLo", "Talkers", "sentences") are the ones
// OnStart reads, so a key must be renamed in both places. The defaults shown, port 20000 with high
// on channel 1 and low on channel 2, must likewise agree with the fallbacks there.
QList<CEthernetSounderDialog::Group> KongsbergGroups()
{
    using D = CEthernetSounderDialog;
    const QList<QPair<QString, int>> channels = {
        {QStringLiteral("Channel 1"), 1}, {QStringLiteral("Channel 2"), 2}, {QStringLiteral("Channel 3"), 3}};
    return {
        {QStringLiteral("TCP/IP Settings"),
         {D::Number(QStringLiteral("Ethernet UDP Port:"), QStringLiteral("port"), 20000, QStringLiteral("(default: 20000)"))}},
        {QStringLiteral("Channel Assignment"),
         {D::List(QStringLiteral("Hi Frequency:"), QStringLiteral("channelHi"), channels, 1, QStringLiteral("(default: '1')")),
          D::List(QStringLiteral("Lo Frequency:"), QStringLiteral("channelLo"), channels, 2, QStringLiteral("(default: '2')"))}},
        {QStringLiteral("NMEA0183 Settings"),
         {D::Text(QStringLiteral("TalkerID:"), QStringLiteral("Talkers")), D::Sentences(QStringLiteral("sentences"))}},
        {QStringLiteral("Advanced"), {D::Latency()}},
    };
}

QString KongsbergNote()
{
    return QStringLiteral("Set the UDP port accordingly with the UDP port\n"
                          "configured in the KongsbergSounder control software.\n"
                          "By default this port is set to 20000.");
}

} // namespace

CKongsbergSounderApp::CKongsbergSounderApp()
    : CDatagramSounderApp(QStringLiteral("KongsbergSounder"), KongsbergTexts())
{
}

void CKongsbergSounderApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kKongsbergGeneral, "Plugin started.");
    m_port = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("port"), 10, 20000));
    m_highChannel = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("channelHi"), 10, 1));
    m_lowChannel = static_cast<std::uint16_t>(ParameterNumber(QStringLiteral("channelLo"), 10, 2));
    // A failed open ends the start before the parser is configured, with the state set to failed
    // and the port number in the log.
    if (m_socket.Open(m_port) != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kKongsbergGeneral, "Failed to open or initialize data port [%ld].",
                 static_cast<long>(m_port));
        return;
    }
    m_parser->SetTalkerFilter(ParameterText(QStringLiteral("Talkers")));
    m_parser->SetWindow(hostWindow.load());
    m_parser->SetDeviceId(config.id);
    m_parser->SetLatency(LatencySeconds());
    // Read in base 16, unlike the other numbers. The fallback -1 becomes 0xFFFFFFFF in the cast,
    // which sets the bit of every sentence.
    m_parser->SetSentenceMask(static_cast<std::uint32_t>(ParameterNumber(QStringLiteral("sentences"), 16, -1)));
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kKongsbergGeneral, "Plugin is running successfully.");
}

void CKongsbergSounderApp::Process()
{
    const int size = ReceiveDatagram(m_socket, m_buffer, bvsounder::kKongsbergDatagramMax, 500, true);
    // Taken straight after the receive call, so that the records made from one datagram share one
    // time however long the decoding takes.
    const double time = RecordTime();
    // Covers a wait that brought nothing as well as fragments. It also guarantees the second byte
    // that HandleDepth prints.
    if (size < 3)
        return;
    const bvsounder::Bytes datagram(m_buffer.data(), static_cast<std::size_t>(size));
    switch (bvsounder::ClassifyKongsberg(datagram)) {
    case bvsounder::KongsbergKind::Depth:
        HandleDepth(datagram, time);
        break;
    case bvsounder::KongsbergKind::Nmea:
        HandleSentence(datagram, time);
        break;
    case bvsounder::KongsbergKind::Samples:
        HandleSamples(datagram, time);
        break;
    case bvsounder::KongsbergKind::None:
        break;
    }
}

void CKongsbergSounderApp::HandleDepth(const bvsounder::Bytes& datagram, double time)
{
    // Traced before decoding, so a depth datagram that cannot be decoded still shows in the
    // monitor.
    if (IsMonitorOpen())
        TraceRaw(GetTimeSeconds(), QString::asprintf("Header = [%c%c], Bytes received = [%ld]", 'D',
                                                     static_cast<char>(datagram[1]), static_cast<long>(datagram.size())));
    const auto depth = bvsounder::DecodeKongsbergDepth(datagram);
    if (!depth)
        return;
    // The two tests are independent: with both settings on channel 1, a datagram of channel 1
    // gives two records, one high and one low. A channel that matches neither setting gives none.
    // The last argument of PostRecord tells them apart, 2 for high and 1 for low.
    if (depth->channel == m_highChannel) {
        auto* record = new CRawDataDepth;
        record->depthHi = depth->depth;
        PostRecord(record, time, 2);
    }
    if (depth->channel == m_lowChannel) {
        auto* record = new CRawDataDepth;
        record->depthLo = depth->depth;
        PostRecord(record, time, 1);
    }
}

void CKongsbergSounderApp::HandleSentence(const bvsounder::Bytes& datagram, double time)
{
    // The sentence ends at the first zero byte or, without one, at the end of the datagram. The
    // copy into a string supplies the terminator that c_str() needs below.
    std::size_t end = 0;
    while (end < datagram.size() && datagram[end] != 0)
        ++end;
    const std::string sentence(reinterpret_cast<const char*>(datagram.data()), end);
    TraceRaw(time, QString::fromLatin1(sentence.data(), static_cast<qsizetype>(sentence.size())));
    auto* trace = new CRawDataTrace;
    trace->SetText(sentence.data(), sentence.size());
    PostRecord(trace, time, 0);
    // Set again for each sentence, so a host window changed since the start is the one the parser
    // uses.
    m_parser->SetWindow(hostWindow.load());
    m_parser->SetDeviceId(config.id);
    m_parser->ParseAndPost(sentence.c_str(), time);
}

void CKongsbergSounderApp::HandleSamples(const bvsounder::Bytes& datagram, double time)
{
    const bvsounder::KongsbergSamples samples = bvsounder::SplitKongsbergSamples(datagram);
    // One datagram may hold several blocks. They are scaled in the order they arrive, because
    // m_scale carries its state from block to block.
    for (const bvsounder::KongsbergBlock& block : samples.blocks) {
        if (IsMonitorOpen())
            TraceRaw(GetTimeSeconds(),
                     QString::asprintf("Header = [%c%c], Bytes received = [%ld], Bytes Used = [%ld], Depth = [%.2f], "
                                       "Samples = [%ld]",
                                       'Q', block.channel, static_cast<long>(datagram.size()),
                                       static_cast<long>(block.length), static_cast<double>(block.depth),
                                       static_cast<long>(block.samples.size() / 2)));
        PostRecord(bvsounder::NewEchoRecord(m_scale.Build(block, m_lowChannel, m_highChannel)), time, 1);
    }
    // Checked after the loop, so the blocks that could be split off are posted even when the
    // datagram is counted as dropped.
    if (samples.lied)
        NoteDropped(m_dropped, "Sample", datagram.size());
}

void CKongsbergSounderApp::OnStop()
{
    // The socket is not open when OnStart failed, hence the test.
    if (m_socket.IsOpen())
        m_socket.Close();
    WriteLog(GetTimeSeconds(), LOG_INFO, kKongsbergGeneral, "Plugin stopped.");
}

BV_ETHERNET_SOUNDER_EXPORT_CONFIGURE(QStringLiteral("Kongsberg KongsbergSounder Series Configuration"), KongsbergGroups(),
                                     KongsbergNote(), kKongsbergSentences)
