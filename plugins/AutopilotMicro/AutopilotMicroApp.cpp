/*
 * Runs the MAVLink link from the worker's repeated Process calls. Each pass either serves the wake
 * event or reads a block of bytes, feeds them to the frame parser and passes each finished frame
 * to HandleFrame, which carries out what the decoder asks for. A new route comes in through
 * OnWake, is copied to routeCopy and announced by its item count; the autopilot then requests the
 * items by number. Parser state lives in members, so a frame may be spread over several passes.
 */
#include "AutopilotMicro/AutopilotMicroApp.h"

#include <thread>

#include "acquisition/PluginTypes.h"
#include "acquisition/RawData.h"
#include "foundation/AppServices.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "AutopilotMicro/DialogAutopilotConfig.h"
#include "platform/Messages.h"
#include "project/Waypoints.h"

using namespace bvmavlink;

namespace {

// The constants below are initialised after theApp and destroyed before it, so its constructor and
// destructor must not use them.
CAutopilotMicroApp theApp;

const QString kGeneral = QStringLiteral("General");
const QString kAutoPilot = QStringLiteral("AutoPilot");
const QString kDefaultMessages = QStringLiteral("24,30,31,33");

} // namespace

BV_PLUGIN_EXPORT_CONFIGURE(CDialogAutopilotConfig)
BV_PLUGIN_EXPORT_EVENT()
BV_PLUGIN_EXPORT_ANNOTATE()

CAutopilotMicroApp::CAutopilotMicroApp() : CPluginApp(QStringLiteral("MAVLink")) {}

// Defined here because the header only declares CWaypoints: deleting routeCopy needs the complete
// type from Waypoints.h.
CAutopilotMicroApp::~CAutopilotMicroApp() = default;

QString CAutopilotMicroApp::GetPluginName() const
{
    return QStringLiteral("MAVLink AutoPilot Plugin for Bathovista");
}

QString CAutopilotMicroApp::GetPluginDesc() const
{
    return QStringLiteral("Plugin for MAVLink compatible autopilots");
}

QString CAutopilotMicroApp::GetPluginVersion() const
{
    return QStringLiteral("9.4.32.1118");
}

int CAutopilotMicroApp::GetPluginType() const
{
    return 0x4080;
}

void CAutopilotMicroApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin started.");
    if (OpenConnection() != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open or initialize connection.");
        return;
    }
    // A restart must not continue a frame left half read by the previous run, so the receiving
    // state begins afresh. The state for sending is left as it is.
    m_receiving = MavlinkChannelStatus();
    m_decoder.autopilotSystem = -1;
    LoadMessageFilter();
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Plugin is running successfully.");
}

// The value is written back after reading, so settings without "Messages" gain the default list
// explicitly. The decoder's filter is set only here, at start, so a later change of the parameter
// needs a restart of the plug-in.
void CAutopilotMicroApp::LoadMessageFilter()
{
    QString value;
    GetParameter(config.advancedOptions, value, QStringLiteral("Messages"), kDefaultMessages);
    SetParameter(config.advancedOptions, QStringLiteral("Messages"), value);
    m_decoder.enabled = ParseMessageList(value.toStdString());
    for (std::uint16_t id : m_decoder.enabled)
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "MAVLink message #%u has been enabled.", unsigned{id});
}

void CAutopilotMicroApp::OnStop()
{
    CloseConnection();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin stopped.");
}

void CAutopilotMicroApp::Process()
{
    // While data keeps coming the pass only looks at the wake event: an autopilot sends each
    // message in its own datagram, tens a second, and one datagram per 50 ms would fall behind.
    if (wakeEvent && wakeEvent->Wait(m_receivedLastPass ? 0 : 50)) {
        OnWake();
        return;
    }
    // Here 0 means that data can be read and 2 that the wake event came. Any result but 0 ends the
    // pass and clears the flag, so that the next pass waits up to 50 ms on the wake event instead
    // of spinning.
    const int waited = WaitForData();
    if (waited == 2)   // woken while waiting for data
        OnWake();
    if (waited != 0) {
        m_receivedLastPass = false;
        return;
    }
    char bytes[2048];
    const int count = ReadBytes(bytes, sizeof bytes);
    m_receivedLastPass = count > 0;
    MavlinkMessage frame;
    for (int i = 0; i < count; ++i) {
        // A block can hold several frames or only part of one. If 10 bytes of a 30-byte frame
        // arrive in this pass, m_receiving and m_buffer keep them, and the frame completes with
        // the 20 bytes of a later pass.
        if (!FeedMavlinkByte(m_receiving, static_cast<std::uint8_t>(bytes[i]), m_buffer, frame))
            continue;
        if (IsMonitorOpen())
            WriteLog(GetTimeSeconds(), LOG_RAW, RawCategory(), "Received packet: SYS: %d, COMP: %d, LEN: %d, MSG ID: %d",
                     int{frame.sysid}, int{frame.compid}, int{frame.len}, static_cast<int>(frame.msgid));
        HandleFrame(frame);
    }
}

void CAutopilotMicroApp::OnWake()
{
    // The wake event stays set until reset: reset it first, so that a route handed over from now
    // on wakes the worker again. An annotation only wakes the worker; its text is not used.
    if (wakeEvent)
        wakeEvent->Reset();
    TakeCommand();
    if (CopyRoute())
        StartMissionUpload();
}

// Returns true only when a route was taken, which is what lets OnWake start an upload. The object
// handed over is owned here and freed on return; routeCopy keeps a separate clone.
bool CAutopilotMicroApp::CopyRoute()
{
    int code = 0;
    void* object = nullptr;
    // The event is taken, so a later wake (an annotation) does not upload the route again.
    if (!TakeEvent(code, object) || code != PLUGIN_EVENT_ROUTE || !object)
        return false;
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Creating local copy of route...");
    // The route planner made this copy for us and keeps no reference to it.
    std::unique_ptr<CRoute> route(static_cast<CRoute*>(object));
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral,
             "Route information received... Select the 'AutoPilot' tab to show route upload details.");
    // The qualified call picks the Clone of CWaypoints itself, and the result replaces the route
    // of any earlier upload. The names set below change only this copy.
    routeCopy.reset(route->CWaypoints::Clone());
    for (int i = 0; i < routeCopy->GetCount(); ++i)
        routeCopy->GetAt(i)->name = QString::number(i + 1);
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Local copy of route created.");
    return true;
}

// Sends just the number of items. The waypoints follow one at a time from SendMissionItem, as the
// autopilot requests them.
void CAutopilotMicroApp::StartMissionUpload()
{
    if (!routeCopy)
        return;
    Send(MissionCountMessage(static_cast<std::uint16_t>(routeCopy->GetCount())));
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot,
             "Route transfer initiated, MISSION_COUNT message has been sent to the autopilot.");
}

void CAutopilotMicroApp::HandleFrame(const MavlinkMessage& frame)
{
    AutopilotAction action = m_decoder.Handle(frame);
    if (action.replyHeartbeat)
        Send(HeartbeatMessage());
    // release() gives up ownership of the record, so PostRecord receives a raw pointer and the
    // action no longer deletes it.
    for (AutopilotRecord& r : action.records)
        PostRecord(r.record.release(), RecordTime(), r.flags);
    if (action.missionAck) {
        WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Received Mission ACK (%d).", int{*action.missionAck});
        // 0 is MAVLink's code for an accepted mission. Other codes are only logged, and the route
        // planner is not told.
        if (*action.missionAck == 0) {
            // The host hands the notice to its route planner.
            PostMessageW(hostWindow.load(), WM_USER, kRouteSentCode, 0);
        }
    }
    if (action.missionRequest)
        SendMissionItem(*action.missionRequest);
}

// Sequence numbers start at 0 while waypoint names start at "1": a route of 3 serves 0 to 2, and a
// request for 3 is logged but gets no reply. No progress is kept, so an item requested twice is
// sent twice.
void CAutopilotMicroApp::SendMissionItem(std::uint16_t seq)
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Mission item (%d) has been requested by the autopilot.", int{seq});
    if (!routeCopy || seq >= routeCopy->GetCount())
        return;
    const CWaypoint* waypoint = routeCopy->GetAt(seq);
    Send(MissionItemMessage(seq, waypoint->latitude, waypoint->longitude));
    WriteLog(GetTimeSeconds(), LOG_INFO, kAutoPilot, "Mission item (%d) has been sent to the autopilot.", int{seq});
}

void CAutopilotMicroApp::Send(MavlinkMessage message)
{
    // Outgoing frames use m_sending, apart from the parser's m_receiving, so the two directions do
    // not disturb each other. An empty result means there is no frame to write.
    const std::vector<std::uint8_t> bytes = FinishFrame(message, m_sending);
    if (!bytes.empty())
        Write(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}
