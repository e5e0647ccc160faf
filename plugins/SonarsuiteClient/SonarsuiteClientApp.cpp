/*
 * Talks to the echosounder server through a state machine kept in m_dialogue. Each Process pass
 * first sends the message the state calls for, then reads what has arrived and lets m_framer cut
 * it into whole messages. OnMessage moves the state on from the replies, so the next pass sends
 * the next request. Ping records go to OnPingRecord whatever the state is, and leave there as echo
 * and depth records for the host. OpenConnection has to run first, because it sets the state that
 * starts the dialogue.
 */
#include "SonarsuiteClient/SonarsuiteClientApp.h"

#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/sounder/ui/TcpSounderDialog.h"
#include "platform/Clock.h"

namespace {

const QString kGeneral = QStringLiteral("General");
constexpr int kReadSize = 32768;

// Dialogue states.
enum : int {
    kNotConnected = 0,
    kConnected = 2,        // the opening messages are due
    kTestSent = 3,
    kNameSent = 4,         // waiting for the module status
    kModuleUp = 5,         // the module list is due
    // Process sends nothing in this state; a later status message saying 1 is what gets the
    // dialogue moving again.
    kModuleDown = 6,
    // Shared by the list and the mapping request. The data type of the reply, not the state, tells
    // which of the two was answered.
    kWaitingReply = 7,
    kListReceived = 8,     // the module mapping is due
    kMappingReceived = 10,
};

// Two separate number ranges in one enum: the first four are message types, the rest data types.
// The same number can mean either, so 1 is a request as a message type but the client name as a
// data type, and the argument order of SendMessage matters.
enum : std::int32_t {
    kTypeTest = 0,
    kTypeRequest = 1,
    kTypeData = 2,
    kTypeStop = 3,
    kDataClientName = 1,
    kDataModuleStatus = 2,
    kDataModuleList = 3,
    kDataModuleMapping = 4,
    kDataSharedPing = 14,
};

CSonarsuiteClientApp theApp;

CTcpSounderDialog::Layout DialogLayout()
{
    CTcpSounderDialog::Layout l;
    l.caption = QStringLiteral("SonarsuiteClient Ethernet Plugin Configuration");
    l.addressLabel = QStringLiteral("Server:");
    l.portLabel = QStringLiteral("TCP Port: ");
    l.portNote = QStringLiteral("(default: 52000)");
    l.portBothEnds = true;
    return l;
}

} // namespace

CSonarsuiteClientApp::CSonarsuiteClientApp()
    : CPluginApp(QStringLiteral("SonarsuiteClient"))
{
    config.connection = 1;
    config.socketType = 0;
    // The same port stands in the "(default: 52000)" note of DialogLayout; change them together.
    config.socketPortLocal = 52000;
    config.socketPortRemote = 52000;
    config.hostName = QStringLiteral("127.0.0.1");
}

QString CSonarsuiteClientApp::GetPluginName() const
{
    return QStringLiteral("SonarsuiteClient Sonarsuite echo sounder Plugin for Bathovista");
}

QString CSonarsuiteClientApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for SonarsuiteClient echo sounders via SonarSuite");
}

int CSonarsuiteClientApp::GetPluginType() const
{
    return PLUGIN_TYPE_DEPTH;
}

int CSonarsuiteClientApp::OpenConnection()
{
    // Every connection (a reopened one too) starts the dialogue and the stream afresh.
    m_framer.Reset();
    // The framer is emptied before this call, so the tail of a message cut off on the old link
    // cannot be joined to the first bytes of the new one.
    const int result = CPluginApp::OpenConnection();
    // Zero means the link opened. After a failure the state matches no sending case in Process, so
    // no dialogue message goes out.
    m_dialogue = result == 0 ? kConnected : kNotConnected;
    return result;
}

bool CSonarsuiteClientApp::SendMessage(std::int32_t messageType, std::int32_t dataType,
                                       std::span<const std::uint8_t> payload)
{
    const std::vector<std::uint8_t> frame = bvsounder::BuildServerMessage(messageType, dataType, payload);
    return WriteAll(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size())) == 0;
}

void CSonarsuiteClientApp::SendConnectionTest()
{
    // This state is short-lived: Process calls SendClientName straight afterwards, which moves on
    // to kNameSent without waiting for an answer to the test.
    m_dialogue = kTestSent;
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Sending empty data to test connection with EchoControlServer...");
    SendMessage(kTypeTest, 0, {});
}

void CSonarsuiteClientApp::SendClientName()
{
    m_dialogue = kNameSent;
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Sending client name (BATHOVISTA) to EchoControlServer...");
    // Ten letters and two zero bytes. The span takes its length from the array, so all 12 bytes
    // are sent as the payload.
    static const std::uint8_t name[12] = {'B', 'A', 'T', 'H', 'O', 'V', 'I', 'S', 'T', 'A', 0, 0};
    SendMessage(kTypeData, kDataClientName, name);
}

void CSonarsuiteClientApp::RequestModuleList()
{
    // Leaving kModuleUp here keeps the next Process pass from sending the request again while the
    // reply is under way.
    m_dialogue = kWaitingReply;
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Requesting module list from EchoControlServer...");
    SendMessage(kTypeRequest, kDataModuleList, {});
}

void CSonarsuiteClientApp::RequestModuleMapping()
{
    m_dialogue = kWaitingReply;
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Requesting module mapping from EchoControlServer...");
    SendMessage(kTypeRequest, kDataModuleMapping, {});
}

void CSonarsuiteClientApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin started.");
    // Opening also sets the dialogue state; the first messages are left to Process and are not
    // sent here.
    if (OpenConnection() != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open or initialize connection.");
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Plugin is running successfully.");
}

void CSonarsuiteClientApp::Process()
{
    // Sending comes before the wait, since the server's replies depend on these messages. A state
    // without a case only listens.
    switch (m_dialogue) {
    case kConnected:
        SendConnectionTest();
        SendClientName();
        break;
    case kModuleUp:
        RequestModuleList();
        break;
    case kListReceived:
        RequestModuleMapping();
        break;
    default:
        break;
    }
    if (WaitForData() != 0)
        return;
    // Sized to the full read length before its address is handed out; from the second pass on the
    // size no longer changes.
    m_buffer.resize(kReadSize);
    const int count = ReadBytes(m_buffer.data(), kReadSize);
    if (count <= 0)
        return;
    m_framer.Append(reinterpret_cast<const std::uint8_t*>(m_buffer.data()), static_cast<std::size_t>(count));
    bvsounder::ServerMessage message;
    // A read need not end where a message ends. If it brings two messages and half of a third, the
    // loop handles two and the half stays in the framer until later bytes complete it.
    while (m_framer.Next(message))
        OnMessage(message);
}

void CSonarsuiteClientApp::OnMessage(const bvsounder::ServerMessage& message)
{
    const long length = static_cast<long>(message.bytes.size());
    const bool monitor = IsMonitorOpen();
    if (monitor) {
        WriteLog(RecordTime(), LOG_RAW, RawCategory(), "Received data (%ld Bytes)...", length);
        WriteLog(RecordTime(), LOG_RAW, RawCategory(), "Received data (%ld Bytes), MsgType = [%ld], DataType = [%ld]...",
                 length, static_cast<long>(message.messageType), static_cast<long>(message.dataType));
    }
    // Other message types show up in the monitor at most and do not touch the dialogue.
    if (message.messageType != kTypeData)
        return;
    switch (message.dataType) {
    case kDataModuleStatus: {
        std::int32_t status = 0;
        if (bvsounder::ServerModuleStatus(message, status)) {
            // Only 1 counts as up. This applies in every state, so a status of 1 that comes after
            // the mapping was received makes Process ask for the list and the mapping again.
            m_dialogue = status == 1 ? kModuleUp : kModuleDown;
            WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Received module status from server: Module is %s.",
                     status == 1 ? "up" : "down");
        }
        break;
    }
    case kDataModuleList:
        // The content of the list is not read; its arrival alone releases the mapping request.
        m_dialogue = kListReceived;
        break;
    case kDataModuleMapping:
        m_dialogue = kMappingReceived;
        break;
    case kDataSharedPing:
        OnPingRecord(message);
        break;
    default:
        break;
    }
}

void CSonarsuiteClientApp::OnPingRecord(const bvsounder::ServerMessage& message)
{
    bvsounder::ServerPing ping;
    if (!bvsounder::DecodeServerPing(message, ping))
        return;
    if (IsMonitorOpen())
        WriteLog(RecordTime(), LOG_RAW, RawCategory(), "Shared: Record = %02X, ping = %ld",
                 static_cast<unsigned>(ping.kind), static_cast<long>(ping.pingNumber));
    // Checked before any record is allocated, so nothing is built that could not be posted.
    if (!hostWindow.load())
        return;
    // The server's ping time, not this computer's clock, stamps the records.
    for (std::size_t i = 0; i < ping.blocks.size(); ++i) {
        // A block that yields no record is skipped and the remaining ones are still posted. The
        // pointer is not deleted here after posting.
        if (CRawDataBin* block = bvsounder::NewEchoRecord(bvsounder::ServerEchoBlock(ping, i)))
            PostRecord(block, ping.time, 1);
    }
    const bvsounder::FramedDepth d = bvsounder::ServerPingDepths(ping);
    // No flags means the ping has no depth to report. Its echo blocks have already been posted by
    // then, so a ping can give echo records without a depth record.
    if (d.flags == 0)
        return;
    auto* depth = new CRawDataDepth;
    depth->depthLo = d.depthLo;
    depth->depthHi = d.depthHi;
    PostRecord(depth, ping.time, static_cast<std::uint16_t>(d.flags));
}

// The closing message has to go out before CloseConnection, as it uses the same link. The pause
// depends on a successful send, so a stop with the link down does not wait for it.
void CSonarsuiteClientApp::OnStop()
{
    // The server gets a moment to take the closing message before the connection goes.
    if (SendMessage(kTypeStop, 0, {}))
        bvplatform::SleepMilliseconds(250);
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin stopped.");
}

BV_TCP_SOUNDER_EXPORT_CONFIGURE(DialogLayout())
