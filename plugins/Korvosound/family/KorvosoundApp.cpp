/*
 * Runs the sounder's serial link on the worker: OnStart opens the port and lets the command
 * dialogue start the device, Process reads text lines or binary bytes into the stream decoder, and
 * Deliver turns the decoder's outputs into posted records and log entries. The dialogue reaches
 * the port through the ICommandPort methods implemented here, so commands and measurements share
 * one serial line and one input buffer. Settings wait in the shared control parameters until
 * Process checks for them. The panel belongs to this object but is reached through m_panel, whose
 * lock lets the worker request refreshes while the panel may be going away.
 */
#include "Korvosound/family/KorvosoundApp.h"

#include <QApplication>
#include <poll.h>

#include "acquisition/NMEAParser.h"
#include "acquisition/RawDataBin.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataMotion.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/MFCSerial.h"
#include "framework/PluginExports.h"
#include "framework/PluginHelpers.h"
#include "framework/sounder/EchoBlock.h"
#include "platform/Clock.h"

namespace {

const QString kGeneral = QStringLiteral("General");
constexpr std::uint64_t kSettingsCheckMs = 500;
constexpr int kLineTimeoutMs = 100;
// Also the pause per round while the port is closed.
constexpr int kBinaryWaitMs = 100;

} // namespace

CKorvosoundApp::CKorvosoundApp(const QString& name, bool series400)
    : CPluginApp(name),
      m_parser(std::make_unique<CNMEAParser>()),
      m_dialogue(*this, bvkorvo::ControlParameters()),
      m_series400(series400)
{
    m_outputs.reserve(16);
    m_dialogue.series400 = series400;
    m_stream.settings.series400 = series400;
}

CKorvosoundApp::~CKorvosoundApp()
{
    // Detach gives null when the panel is already gone, and deleting null does nothing.
    delete m_panel.Detach();
}

QString CKorvosoundApp::GetPluginName() const
{
    return m_series400 ? QStringLiteral("Korvosound EU/ECS/ECT 400 Plugin for Bathovista")
                       : QStringLiteral("Korvosound Plugin for Bathovista");
}

QString CKorvosoundApp::GetPluginDesc() const
{
    return m_series400 ? QStringLiteral("Plugin for Korvosound EU/ECS/ECT 400") : QStringLiteral("Plugin for Korvosound");
}

int CKorvosoundApp::GetPluginType() const
{
    return PLUGIN_TYPE_ECHOGRAM | PLUGIN_TYPE_NMEA;
}

// Fetches the settings anew on each call, so Process sees a mode changed while the plug-in runs.
int CKorvosoundApp::GetMode() const
{
    CDeviceConfig record;
    GetConfig(record);
    return static_cast<int>(GetParameterInt(record.advancedOptions, QStringLiteral("Mode"), 0));
}

std::uint64_t CKorvosoundApp::ReplyDeadlineMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("BV_KORVOSOUND_REPLY_MS", &ok);
    // A text that is not a number, zero and negative values all fall back: "250" gives 250, while
    // "abc" and "0" give 2000.
    return ok && ms > 0 ? static_cast<std::uint64_t>(ms) : 2000;
}

void CKorvosoundApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin started.");
    if (!m_parser) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to load NMEA0183 parser");
        return;
    }
    if (OpenConnection() != 0) {
        SetState(PLUGIN_STATE_FAILED);
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open or initialize connection.");
        return;
    }
    m_parser->SetDeviceId(static_cast<int>(config.id));
    m_parser->SetWindow(hostWindow.load());
    m_parser->SetSentenceMask(0xFFFFFFFFu);

    const int mode = static_cast<int>(GetParameterInt(config.advancedOptions, QStringLiteral("Mode"), 0));
    m_dialogue.deadlineMs = ReplyDeadlineMs();
    m_dialogue.protocol = config.protocol;
    m_dialogue.mode = mode;
    // Starting values in Hz. The dialogue may replace them during start-up, so they are copied to
    // the decoder only afterwards.
    m_dialogue.frequencyLo = 200000;
    m_dialogue.frequencyHi = 450000;
    // A new decoder drops partial data left from an earlier run. It also loses the settings made
    // in the constructor, so series400 has to be set again.
    m_stream = bvkorvo::CKorvosoundStream();
    m_stream.settings.protocol = config.protocol;
    m_stream.settings.mode = mode;
    m_stream.settings.series400 = m_series400;

    Purge();
    if (m_series400)
        m_dialogue.StartUp400();
    else
        m_dialogue.StartUp();
    m_stream.settings.frequencyLo = m_dialogue.frequencyLo;
    m_stream.settings.frequencyHi = m_dialogue.frequencyHi;
    m_lastCheck = NowMs();
    m_skipToLineEnd = false;
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Plugin is running successfully");
}

void CKorvosoundApp::Process()
{
    const std::uint64_t now = NowMs();
    if (now - m_lastCheck >= kSettingsCheckMs) {
        // The settings go out between lines; the dialogue purges the input, so a block or frame
        // in transit is lost.
        m_dialogue.mode = GetMode();
        if (m_dialogue.ApplyIfRequested()) {
            m_stream.Purge();
            m_skipToLineEnd = false;
        }
        // The time is read again because the exchange itself may take long: after 1800 ms of
        // waiting, counting from the old time would make the next check due at once.
        m_lastCheck = NowMs();
    }
    if (!serial || !serial->IsOpen()) {
        // Keeps the worker from spinning on a closed port, yet ends early on a stop.
        WaitForStop(kBinaryWaitMs);
        return;
    }
    m_outputs.clear();
    // The series test is needed because the protocol numbers overlap: the dialog gives 4 and 5 to
    // the D24 binary formats, but also to the 200- and 500-sample text formats of the 400 series.
    if (!m_series400 && (config.protocol == bvkorvo::kD24Bin8 || config.protocol == bvkorvo::kD24Bin12)) {
        std::string bytes;
        if (!Read(bytes, kBinaryWaitMs, true))
            return;
        // Called even when the wait brought no bytes, so the decoder still receives the current
        // time.
        m_stream.Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), NowMs(), m_outputs);
        Deliver(m_outputs, RecordTime());
        return;
    }
    serial->SetReadTimeout(kLineTimeoutMs);
    QString text;
    const int read = serial->ReadLine(&text);
    if (!serial->LineEnded()) {
        // Cut by the read time-out: neither this part nor the rest that follows is a line ("12."
        // and then "5" must not become a depth of 5 m).
        if (!text.isEmpty())
            m_skipToLineEnd = true;
        return;
    }
    // This line is the tail of one that was cut: after "12." timed out, the "5" that ends it is
    // dropped here, and decoding resumes with the next line.
    if (m_skipToLineEnd) {
        m_skipToLineEnd = false;
        return;
    }
    if (read != 0)
        return;
    const QByteArray line = WideToAnsi(text.trimmed());
    if (line.isEmpty())
        return;
    // Read for each line, so a changed mode applies from the next line on.
    m_stream.settings.mode = GetMode();
    m_stream.Line(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), m_outputs);
    Deliver(m_outputs, RecordTime());
}

// Posts the outputs in decoder order, all with the time given by the caller, then empties the
// vector, which keeps its capacity for the next round. Raw lines are logged only while the monitor
// is open; the decoder's own log messages are not tied to it.
void CKorvosoundApp::Deliver(std::vector<bvkorvo::Output>& outputs, double time)
{
    const bool monitor = IsMonitorOpen();
    for (bvkorvo::Output& o : outputs) {
        switch (o.kind) {
        case bvkorvo::Output::Depth: {
            auto* depth = new CRawDataDepth;
            depth->depthLo = o.depthLo;
            depth->depthHi = o.depthHi;
            PostRecord(depth, time, static_cast<std::uint16_t>(o.flags));
            break;
        }
        case bvkorvo::Output::Motion: {
            auto* motion = new CRawDataMotion;
            motion->pitch = o.pitch;
            motion->roll = o.roll;
            PostRecord(motion, time, static_cast<std::uint16_t>(o.flags));
            break;
        }
        case bvkorvo::Output::Echo:
            // NewEchoRecord can return null, and such a block is skipped.
            if (CRawDataBin* record = bvsounder::NewEchoRecord(o.block))
                PostRecord(record, time, 1);
            break;
        case bvkorvo::Output::Nmea:
            m_parser->SetWindow(hostWindow.load());
            m_parser->ParseAndPost(o.text.c_str(), time);
            break;
        case bvkorvo::Output::RawLine:
            if (monitor)
                WriteLogText(o.stampNow ? GetTimeSeconds() : time, LOG_RAW, RawCategory(), QString::fromLatin1(o.text.c_str()));
            break;
        case bvkorvo::Output::Log:
            WriteLogText(GetTimeSeconds(), o.level, kGeneral, QString::fromLatin1(o.text.c_str()));
            break;
        }
    }
    outputs.clear();
}

void CKorvosoundApp::OnStop()
{
    // The 400 series is left pinging.
    if (!m_series400 && serial && serial->IsOpen())
        m_dialogue.Stop();
    // Comes after Stop, which still needs the open port for its commands.
    CloseConnection();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin stopped");
}

// ---------------------------------------------------------------------------------------------
// The command link

bool CKorvosoundApp::IsOpen()
{
    return config.connection == 0 && serial && serial->IsOpen();
}

void CKorvosoundApp::Purge()
{
    if (!serial || !serial->IsOpen())
        return;
    serial->PurgeRx();
    serial->PurgeTx();
}

// Bytes for a closed port are dropped without an error, so the dialogue notices only by the
// missing answer.
void CKorvosoundApp::Write(const std::string& bytes)
{
    if (IsOpen())
        serial->Write(bytes.data(), static_cast<int>(bytes.size()), config.serialTimeout);
}

// Appends what has arrived to bytes and returns false only when an interruptible wait was ended by
// a stop. True therefore does not mean that data came: a time-out and a closed port return it too,
// with bytes unchanged. On a closed port the call still takes the waiting time, so callers that
// loop do not spin.
bool CKorvosoundApp::Read(std::string& bytes, int waitMs, bool interruptible)
{
    if (!IsOpen()) {
        if (interruptible)
            return !WaitForStop(static_cast<unsigned>(std::max(0, waitMs)));
        // Clamped because a negative number turned unsigned would be a huge wait: -1 would become
        // 4294967295 ms.
        bvplatform::SleepMilliseconds(static_cast<unsigned>(std::max(0, waitMs)));
        return true;
    }
    BYTE c = 0;
    // Bytes already in the look-ahead buffer have left the descriptor, so poll would not report
    // them and would wait for nothing. The wait is skipped while the buffer holds any.
    if (serial->lookAheadCount == 0) {
        pollfd fds[2];
        nfds_t count = 0;
        fds[count++] = {serial->handle, POLLIN, 0};
        auto stop = startStopEvent;
        if (interruptible && stop && stop->Descriptor() >= 0)
            fds[count++] = {stop->Descriptor(), POLLIN, 0};
        ::poll(fds, count, std::max(0, waitMs));
        // A stop wins over data that arrived at the same moment.
        if (interruptible && stop && stop->IsSet())
            return false;
    }
    while (serial->ReadChar(&c) == 0) {
        bytes.push_back(static_cast<char>(c));
        // The limit counts only once the look-ahead buffer is empty, so no buffered byte is left
        // behind and the result may exceed 4096.
        if (serial->lookAheadCount == 0 && bytes.size() >= 4096)
            break;
    }
    // The descriptor of a lost port can make poll return at once, so this pause limits the rate of
    // retries.
    if (serial->IsLost())
        bvplatform::SleepMilliseconds(static_cast<unsigned>(std::max(0, waitMs)));
    return true;
}

std::uint64_t CKorvosoundApp::NowMs()
{
    return bvplatform::TickCount64();
}

bool CKorvosoundApp::Stopping()
{
    // Any state other than running counts, a failed start included.
    return GetState() != PLUGIN_STATE_RUNNING;
}

void CKorvosoundApp::Log(int level, const QString& text)
{
    WriteLogText(GetTimeSeconds(), level, kGeneral, text);
}

void CKorvosoundApp::RefreshPanel()
{
    m_panel.PostRefresh();
}

void CKorvosoundApp::OnCreateWindow()
{
    // A panel needs a widget application (a headless host has none); one that exists is kept.
    if (m_panel.Exists() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The series is tested before the mode, since the 400 series has a single panel. The choice is
    // made only here: a mode changed later does not swap a panel that exists.
    CKorvosoundPanel* panel = nullptr;
    if (m_series400)
        panel = new CDialogControl(&bvkorvo::ControlParameters());
    else if (GetMode() == bvkorvo::kDual)
        panel = new CDialogControlDual(&bvkorvo::ControlParameters());
    else
        panel = new CDialogControlSingle(&bvkorvo::ControlParameters());
    // Attached only when fully constructed, because the worker may post a refresh from this moment
    // on.
    m_panel.Attach(panel);
    panel->show();
}

void CKorvosoundApp::OnDestroyWindow()
{
    // Taken out first, so the worker posts nothing more to it; its queued refreshes go with it.
    delete m_panel.Detach();
}
