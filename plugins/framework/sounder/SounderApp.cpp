/*
 * Runs the session of a line-based sounder, from opening the link to posting records. Each Process
 * pass waits for data or a wake-up, then either sends the queued annotations or takes one line
 * through ReadLine, the monitor and HandleLine, whose default posts the decoded reading. ReadLine
 * hides the differences between serial, TCP and datagram links and remembers a cut line from one
 * pass to the next. The annotation queue is filled by other callers, so it is touched only under
 * the lock.
 */
#include "framework/sounder/SounderApp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataMotion.h"
#include "acquisition/RawDataTrace.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/MFCSerial.h"
#include "framework/PluginHelpers.h"
#include "framework/Tcp.h"
#include "platform/AnsiCodec.h"

namespace {

const QString kGeneral = QStringLiteral("General");

} // namespace

CSounderApp::CSounderApp(const QString& name, const Profile& profile)
    : CPluginApp(name), m_profile(profile)
{
}

QString CSounderApp::GetPluginName() const
{
    return m_profile.name;
}

QString CSounderApp::GetPluginDesc() const
{
    return m_profile.description;
}

int CSounderApp::GetPluginType() const
{
    return m_profile.type;
}

int CSounderApp::QueueAnnotation(const QString& text)
{
    {
        // The inner block releases the lock before the wake-up, so the woken thread does not have
        // to wait for it.
        std::lock_guard<std::mutex> guard(lock);
        m_annotations.push_back(text);
    }
    if (auto wake = wakeEvent)
        wake->Set();
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Annotation or event marker sent.");
    return 0;
}

QString CSounderApp::Parameters() const
{
    return config.advancedOptions;
}

long CSounderApp::ParameterNumber(const QString& key, int base, long defaultValue) const
{
    QString value;
    GetParameter(Parameters(), value, key);
    const QByteArray bytes = value.trimmed().toLatin1();
    if (bytes.isEmpty())
        return defaultValue;
    char* end = nullptr;
    const long number = std::strtol(bytes.constData(), &end, base);
    // Only text with no leading digits falls back to the default: in base 10 "12abc" gives 12.
    // Values beyond the range of long come back as its limit, as strtol defines.
    return end == bytes.constData() ? defaultValue : number;
}

void CSounderApp::OnStart()
{
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Plugin started.");
    // Leftovers of an earlier session must not swallow or precede the first line of this one. The
    // annotation queue is kept on purpose, since texts may be queued before the link is up.
    m_skipToLineEnd = false;
    m_datagramLines.clear();
    if (OpenConnection() != 0) {
        // The reason is in the trace before the host can see the failed state.
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "%s", m_profile.failedText);
        SetState(PLUGIN_STATE_FAILED);
        return;
    }
    // Called before the first line is processed, so that HandleLine can rely on the settings.
    ReadSessionSettings();
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "%s", m_profile.runningText);
    // Annotations made before the link was up go out now.
    bool waiting = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        waiting = !m_annotations.empty();
    }
    if (waiting && wakeEvent)
        wakeEvent->Set();
}

void CSounderApp::OnStop()
{
    CloseConnection();
    WriteLog(m_profile.stopStampWithLatency ? RecordTime() : GetTimeSeconds(), LOG_INFO, kGeneral, "%s",
             m_profile.stoppedText);
}

int CSounderApp::ReadLine(QString& line)
{
    line.clear();
    QString text;
    bool ended = false;
    if (config.connection == 0) {
        if (!serial)
            return -1;
        serial->SetReadTimeout(m_profile.readTimeoutMs);
        serial->ReadLine(&text);
        ended = serial->LineEnded();
    } else if (config.connection == 1 && config.socketType == 0) {
        if (!tcp)
            return -1;
        // At least 2 bytes, room for one character and the terminator that strlen below relies on.
        m_tcpBuffer.resize(static_cast<std::size_t>(std::max(m_profile.tcpLineBytes, 2)));
        char* buffer = m_tcpBuffer.data();
        ended = tcp->ReadLine(buffer, static_cast<int>(m_tcpBuffer.size())) == 0;
        text = bvplatform::AnsiToUnicode(buffer, static_cast<qsizetype>(std::strlen(buffer)));
    } else {
        // A datagram is whole; it may carry several lines.
        if (m_datagramLines.empty()) {
            QString datagram;
            // Named with its class because a plain ReadLine would call this override again.
            if (CPluginApp::ReadLine(datagram) != 0)
                return -1;
            qsizetype start = 0;
            // Runs one step past the last character so that a final line without CR or LF is
            // stored too. "A\r\nB" gives "A" and "B"; the empty piece between CR and LF is left
            // out.
            for (qsizetype i = 0; i <= datagram.size(); ++i) {
                if (i == datagram.size() || datagram[i] == QLatin1Char('\r') || datagram[i] == QLatin1Char('\n')) {
                    if (i > start)
                        m_datagramLines.push_back(datagram.mid(start, i - start));
                    start = i + 1;
                }
            }
        }
        if (m_datagramLines.empty())
            return -1;
        line = m_datagramLines.front();
        m_datagramLines.pop_front();
        // Returns before the cut-line handling below, which concerns stream links alone.
        return 0;
    }

    if (!ended) {
        // Cut by the time-out (or by the link going away): neither this part nor the rest that
        // follows is a line of its own.
        if (!text.isEmpty()) {
            m_skipToLineEnd = true;
            ++m_droppedLines;
            WriteLog(GetTimeSeconds(), LOG_WARNING, kGeneral,
                     "Incomplete line dropped: the device paused for more than %d ms within the line.",
                     config.connection == 0 ? m_profile.readTimeoutMs : CTcp::kLineTimeoutMs);
        }
        return -1;
    }
    // Tested before the empty check, so that a bare line end also closes a cut line. After "10."
    // timed out, the "50" that arrives with its line end is dropped here and the next line is read
    // normally.
    if (m_skipToLineEnd) {
        m_skipToLineEnd = false;   // the end of the cut line
        return -1;
    }
    if (text.isEmpty())
        return -1;
    line = text;
    return 0;
}

void CSounderApp::Process()
{
    // Lines left from a datagram are already in memory, so waiting for new data here could hold
    // them back until the next one arrives.
    if (m_datagramLines.empty()) {
        const int wait = WaitForData();
        if (wait == 2) {
            SendAnnotations();
            return;
        }
        if (wait != 0)
            return;
    }
    QString text;
    if (ReadLine(text) != 0)
        return;
    // Taken right after the read, so that monitor output and decoding do not delay the stamp
    // shared by the line's records.
    const double time = RecordTime();
    if (m_profile.trimRight) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        text.truncate(end);
    }
    // Measured after trimming, so with trimRight a line of blanks alone has length 0 and is
    // dropped under the default limit of 1.
    if (text.size() < m_profile.shortestLine)
        return;
    // The line is data: it goes to the trace as text, never as a format.
    if (IsMonitorOpen())
        WriteLogText(m_profile.monitorWithoutLatency ? GetTimeSeconds() : time, LOG_RAW, RawCategory(),
                     MonitorText(text));
    const QByteArray line = WideToAnsi(text);
    HandleLine(line, time);
}

void CSounderApp::PostReading(const QByteArray& line, const bvsounder::SounderReading& reading, double time)
{
    if (reading.trace) {
        auto* trace = new CRawDataTrace;
        trace->SetText(line.constData(), static_cast<size_t>(line.size()));
        PostRecord(trace, time, 0);
    }
    // The flags say which of the two depths hold a value; both are copied, and the receiver has to
    // go by the flags.
    if (reading.flags != 0) {
        auto* depth = new CRawDataDepth;
        depth->depthLo = reading.depthLo;
        depth->depthHi = reading.depthHi;
        PostRecord(depth, time, static_cast<std::uint16_t>(reading.flags));
    }
    if (reading.heaveValid) {
        auto* motion = new CRawDataMotion;
        motion->heave = reading.heave;
        PostRecord(motion, time, 0x1);
    }
}

void CSounderApp::SendAnnotations()
{
    std::deque<QString> texts;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Taking the whole queue in one swap keeps the lock short, so QueueAnnotation is not held
        // up while the link is written. It comes before the profile test, so a sounder without
        // annotations discards the texts and the queue does not grow.
        texts.swap(m_annotations);
    }
    if (!m_profile.annotations)
        return;
    for (const QString& text : texts) {
        const std::string bytes = bvsounder::FrameAnnotation(
            m_profile.frame, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<std::size_t>(text.size())));
        Write(bytes.data(), static_cast<int>(bytes.size()));
    }
}
