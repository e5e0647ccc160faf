/*
 * Relays RTK corrections from an NTRIP caster to a receiver. OnStart reads the settings and opens
 * the receiver link; repeated Process calls open the caster stream, send the position at intervals
 * and pass received blocks through m_framer to Relay, which writes them to the receiver. A stream
 * that cannot be opened at first puts the plugin in the failed state, while one lost later is
 * tried again with growing pauses. OnForward supplies the position in live, which the client reads
 * under the same liveLock. OnStop relays what is left before it closes both links.
 */
#include "RtkCorrections/RtkCorrectionsApp.h"

#include <algorithm>
#include <cmath>

#include "acquisition/PluginTypes.h"
#include "acquisition/RawDataHeartbeat.h"
#include "foundation/AppServices.h"
#include "foundation/Credentials.h"
#include "foundation/HelperText.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "framework/Tcp.h"
#include "platform/Clock.h"

namespace {

CRtkCorrectionsApp theApp;

const QString kGeneral = QStringLiteral("General");

QByteArray Utf8Of(const QString& text)
{
    return text.toUtf8();
}

} // namespace

BV_PLUGIN_EXPORT_FORWARD()

QString CasterPasswordOwner(const QString& hostName, const QString& hostPort, const QString& userName)
{
    // The parts are trimmed, so a host typed with blanks around it leads to the same stored
    // password; the result reads like ntrip/rover@caster:2101. Another form would leave passwords
    // already stored unfound.
    return QStringLiteral("ntrip/%1@%2:%3").arg(userName.trimmed(), hostName.trimmed(), hostPort.trimmed());
}

CRtkCorrectionsApp::CRtkCorrectionsApp() : CPluginApp(QStringLiteral("NTRIP"))
{
    // The client keeps pointers into this object, so live and liveLock must outlast its use of
    // them.
    client.position = &live;
    client.positionLock = &liveLock;
}

QString CRtkCorrectionsApp::GetPluginName() const
{
    return QStringLiteral("NTRIP Plugin for Bathovista");
}

QString CRtkCorrectionsApp::GetPluginDesc() const
{
    return QStringLiteral("NTRIP Plugin for Bathovista");
}

int CRtkCorrectionsApp::GetPluginType() const
{
    return PLUGIN_TYPE_NMEA;
}

void CRtkCorrectionsApp::ReadSettings()
{
    const QString& p = config.advancedOptions;
    GetParameter(p, hostName, QStringLiteral("HostName"));
    GetParameter(p, hostPort, QStringLiteral("HostPort"));
    GetParameter(p, userName, QStringLiteral("UserName"));
    GetParameter(p, mountPoint, QStringLiteral("MountPnt"));
    GetParameter(p, longitude, QStringLiteral("Longitude"));
    GetParameter(p, latitude, QStringLiteral("Latitude"));
    // The stored key for sending the position is Initialize, and Manual is the one for the fixed
    // position; both default to 0, which is off.
    sendPosition = GetParameterInt(p, QStringLiteral("Initialize"), 0) != 0;
    const bool manual = GetParameterInt(p, QStringLiteral("Manual"), 0) != 0;
    {
        std::lock_guard<std::mutex> guard(liveLock);
        overridePosition = manual;
    }
    // Host, port and user must be read before, as they form the owner key. The device parameters
    // are asked only when the credentials give no password.
    password = CCredentials().Get(CasterPasswordOwner(hostName, hostPort, userName));
    if (password.isEmpty())
        GetParameter(p, password, QStringLiteral("PassWord"));
}

void CRtkCorrectionsApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin started.");
    ReadSettings();
    // The password itself never goes into the trace; only whether one is set.
    const char* const shownPassword = password.isEmpty() ? "" : "********";
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP HostName = [%s]", Utf8Of(hostName).constData());
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP HostPort = [%s]", Utf8Of(hostPort).constData());
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP UserName = [%s]", Utf8Of(userName).constData());
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP PassWord = [%s]", shownPassword);
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP MountPnt = [%s]", Utf8Of(mountPoint).constData());
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP VRS-Lon  = [%s]", Utf8Of(longitude).constData());
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP VRS-Lat  = [%s]", Utf8Of(latitude).constData());
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP VRS-Init = [%ld]", sendPosition ? 1L : 0L);
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "NTRIP VRS-Man  = [%ld]", overridePosition ? 1L : 0L);
    // The dialog edits one network port, which the record holds as the local one.
    config.socketPortRemote = config.socketPortLocal;
    // A restart begins without bytes of the last run, and with m_reopening off, so that a failure
    // of the first opening is final.
    m_framer.Clear();
    m_reopening = false;
    m_reopenDelayMs = kFirstReopenDelayMs;
    if (OpenConnection() != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open or initialize connection.");
        return;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Plugin is running successfully.");
}

bool CRtkCorrectionsApp::OpenStream()
{
    const QByteArray portText = hostPort.trimmed().toLatin1();
    const long port = std::strtol(portText.constData(), nullptr, 10);
    // Text such as abc, -1 or 70000 ends as 0, and Connect refuses port 0.
    client.port = port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    client.hostName = WideToAnsi(hostName);
    client.userName = WideToAnsi(userName);
    client.password = WideToAnsi(password);
    if (sendPosition && overridePosition) {
        // The fixed position is sent only when both texts are numbers of a place on earth; a
        // position the settings do not hold (0, 0 from an empty field) never goes out.
        bool latitudeRead = false, longitudeRead = false;
        const double lat = latitude.trimmed().toDouble(&latitudeRead);
        const double lon = longitude.trimmed().toDouble(&longitudeRead);
        std::lock_guard<std::mutex> guard(liveLock);
        if (latitudeRead && longitudeRead && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0) {
            live.latitude = lat;
            live.longitude = lon;
        } else {
            // Stays cleared until the settings are read again: OnForward may fill live once more,
            // and a reopening skips this check.
            overridePosition = false;
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral,
                     "The fixed position to send (latitude [%s], longitude [%s]) is no position; the vessel's own "
                     "position is sent instead.",
                     Utf8Of(latitude).constData(), Utf8Of(longitude).constData());
        }
    }
    // client.tcp is used unchecked, so Initialize must have succeeded before. The stop event is
    // handed over ahead of the connecting in OpenStream.
    client.tcp->SetInterrupt(startStopEvent);
    const bool opened = client.OpenStream(WideToAnsi(mountPoint));
    // 0 makes Process send the position right after the opening instead of a period later.
    lastPositionUpload = 0;
    return opened;
}

// There is no loop here: a call serves a slice of the reopening pause, or opens the stream if
// needed and then does one wait and at most one read. The caller has to call again for the next
// block.
void CRtkCorrectionsApp::Process()
{
    if (!client.streamOpen) {
        if (m_reopening) {
            // After the caster ended the stream: one attempt per pause, the stop served meanwhile.
            const std::uint64_t now = bvplatform::TickCount64();
            if (now < m_reopenTick) {
                // Waits in slices of at most 500 ms: 1200 ms left take 500, 500 and 200 over three
                // calls.
                WaitForStop(static_cast<unsigned>(std::min<std::uint64_t>(m_reopenTick - now, 500)));
                return;
            }
        }
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Starting stream...");
        if (!client.initialised) {
            if (client.Initialize()) {
                WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Successfully initialized NTRIP client.");
            } else {
                WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to initialize NTRIP client.");
                SetState(PLUGIN_STATE_FAILED);
                return;
            }
        }
        if (!OpenStream()) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open selected stream.");
            // Only a stream that once ran is retried; a failure at the first opening puts the
            // plugin into the failed state.
            if (!m_reopening) {
                SetState(PLUGIN_STATE_FAILED);
                return;
            }
            // The pause doubles with each failed attempt up to kLastReopenDelayMs; a success sets
            // it back.
            m_reopenDelayMs = std::min(m_reopenDelayMs * 2, kLastReopenDelayMs);
            m_reopenTick = bvplatform::TickCount64() + m_reopenDelayMs;
            return;
        }
        WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Successfully opened NTRIP stream.");
        m_reopening = false;
        m_reopenDelayMs = kFirstReopenDelayMs;
    }

    const std::uint64_t now = bvplatform::TickCount64();
    if (lastPositionUpload == 0 || now - lastPositionUpload > kPositionPeriodMs) {
        if (sendPosition)
            client.SendPosition();
        lastPositionUpload = now;
    }

    const int wait = client.tcp->Wait(startStopEvent, nullptr, kCasterWaitMs);
    if (wait == 1)
        return;
    if (wait != 0) {
        // A pause in the stream: bytes held for a frame's rest go out as they are.
        if (m_framer.Held() > 0) {
            m_framer.Flush();
            Relay(IsMonitorOpen(), RecordTime());
        }
        if (!client.tcp->IsConnected())
            StreamLost();
        return;
    }
    char block[kReceiveBlock];
    const int count = client.tcp->Read(block, kReceiveBlock);
    // 0 means there was nothing to read this time; a negative count is taken as the end of the
    // stream.
    if (count <= 0) {
        if (count < 0)
            StreamLost();
        return;
    }
    const double time = RecordTime();
    if (hostWindow.load())
        PostRecord(new CRawDataHeartbeat(), time, 0);
    const bool monitor = IsMonitorOpen();
    if (monitor)
        WriteLog(time, LOG_RAW, RawCategory(), "NTRIP (Rx): Received %ld bytes of data.", static_cast<long>(count));
    m_framer.Push(block, static_cast<std::size_t>(count));
    Relay(monitor, time);
}

bool CRtkCorrectionsApp::WriteAll(const char* bytes, int count)
{
    // tcp is the link to the receiver here, not client.tcp. Any other kind of link gets a single
    // Write, where 0 counts as success.
    if (config.connection == 1 && config.socketType == 0 && tcp) {
        // A TCP send may take part of the bytes; the rest follows.
        int done = 0;
        while (done < count) {
            int sent = 0;
            if (tcp->Send(bytes + done, count - done, &sent) != 0 || sent <= 0)
                return false;
            done += sent;
        }
        return true;
    }
    return Write(bytes, count) == 0;
}

void CRtkCorrectionsApp::Relay(bool monitor, double time)
{
    const std::size_t ready = m_framer.ReadyCount();
    if (ready == 0)
        return;
    // All ready bytes go out together, in the order received; the pieces serve only the monitor
    // lines below.
    const bool written = WriteAll(m_framer.Ready(), static_cast<int>(ready));
    if (monitor) {
        for (const CRTCMFramer::Piece& piece : m_framer.Pieces()) {
            if (piece.frame) {
                WriteLog(time, LOG_RAW, RawCategory(),
                         "NTRIP (Rx): RTCM packet received, messageType=[%ld], messageLength=[%ld], checksum = OK.",
                         static_cast<long>(piece.messageNumber), static_cast<long>(piece.messageLength));
                if (written)
                    WriteLog(time, LOG_RAW, RawCategory(), "NTRIP (Tx): Forwarded %ld bytes of RTCM data.",
                             static_cast<long>(piece.length));
            } else if (written) {
                WriteLog(time, LOG_RAW, RawCategory(), "NTRIP (Tx): Forwarded %ld bytes of data.",
                         static_cast<long>(piece.length));
            }
        }
    }
    // Comes last because the pieces and the bytes live in the framer. It runs after a failed write
    // too, so those bytes are not sent again.
    m_framer.Consume();
}

void CRtkCorrectionsApp::StreamLost()
{
    // Held bytes are sent before the closing, so the start of a cut frame is not joined to the
    // first bytes of the next stream.
    m_framer.Flush();
    Relay(IsMonitorOpen(), RecordTime());
    client.CloseStream();
    m_reopening = true;
    m_reopenDelayMs = kFirstReopenDelayMs;
    m_reopenTick = bvplatform::TickCount64() + m_reopenDelayMs;
    WriteLog(GetTimeSeconds(), LOG_WARNING, kGeneral,
             "NTRIP stream was closed by the caster. It is opened again in %ld s.",
             static_cast<long>(m_reopenDelayMs / 1000));
}

void CRtkCorrectionsApp::OnStop()
{
    // What was received still reaches the receiver.
    m_framer.Flush();
    // Must come before CloseConnection, as it writes to the receiver link.
    Relay(false, RecordTime());
    if (client.streamOpen || (client.tcp && client.tcp->socket >= 0))
        client.CloseStream();
    m_reopening = false;
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin stopped");
}

void CRtkCorrectionsApp::OnForward(const CGlobalData& snapshot)
{
    std::lock_guard<std::mutex> guard(liveLock);
    // With a fixed position in use the snapshot is ignored; otherwise it would overwrite the
    // latitude and longitude set in OpenStream.
    if (!overridePosition)
        live = snapshot;
}
