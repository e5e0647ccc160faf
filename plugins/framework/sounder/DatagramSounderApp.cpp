/*
 * Gives datagram-based sounders their parameters, reception and tracing. Numbers and texts come
 * from the advanced options string of the configuration. Reception waits on the socket together
 * with the stop event and, on request, the wake event, and folds every outcome without data into
 * -1. Refused datagrams are counted in a note that the caller keeps per source, which limits the
 * trace lines.
 */
#include "framework/sounder/DatagramSounderApp.h"

#include <cstdlib>
#include <cstring>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "framework/PluginHelpers.h"
#include "framework/Udp.h"

CDatagramSounderApp::CDatagramSounderApp(const QString& shortName, const Texts& texts)
    : CPluginApp(shortName), m_texts(texts)
{
    // A network device on UDP; the ports are parameters of its own.
    config.connection = 1;
    config.socketType = 1;
}

QString CDatagramSounderApp::GetPluginName() const
{
    return m_texts.name;
}

QString CDatagramSounderApp::GetPluginDesc() const
{
    return m_texts.description;
}

int CDatagramSounderApp::GetPluginType() const
{
    return m_texts.type;
}

long CDatagramSounderApp::ParameterNumber(const QString& key, int base, long defaultValue) const
{
    QString value;
    GetParameter(config.advancedOptions, value, key);
    const QByteArray bytes = value.trimmed().toLatin1();
    if (bytes.isEmpty())
        return defaultValue;
    char* end = nullptr;
    const long number = std::strtol(bytes.constData(), &end, base);
    // strtol leaves end at the start when it finds no number. Trailing text is tolerated: "12ab"
    // in base 10 gives 12.
    return end == bytes.constData() ? defaultValue : number;
}

QString CDatagramSounderApp::ParameterText(const QString& key) const
{
    QString value;
    GetParameter(config.advancedOptions, value, key);
    return value;
}

int CDatagramSounderApp::ReceiveDatagram(CUdp& socket, std::vector<std::uint8_t>& buffer, std::size_t max,
                                         int waitMs, bool wake)
{
    const int result = socket.Wait(startStopEvent, wake ? wakeEvent : nullptr, waitMs);
    if (result == 2 && wakeEvent)
        wakeEvent->Reset();   // nothing to send: the wake has no work here
    // Stop, wake and time-out all end here as -1, so the caller has to check the running state
    // itself to tell them apart.
    if (result != 0 || !socket.IsOpen())
        return -1;
    // The buffer keeps max bytes whatever arrives, so the return value, not buffer.size(), is the
    // datagram's length. An empty datagram returns 0, not -1.
    buffer.assign(max, 0);
    int received = 0;
    if (socket.Receive(reinterpret_cast<char*>(buffer.data()), static_cast<int>(max), &received) != 0 || received < 0)
        return -1;
    return received;
}

void CDatagramSounderApp::TraceRaw(double time, const QString& text)
{
    if (IsMonitorOpen())
        WriteLogText(time, LOG_RAW, RawCategory(), text);
}

void CDatagramSounderApp::NoteDropped(DropNote& note, const char* source, std::size_t size)
{
    ++note.dropped;
    const double now = GetTimeSeconds();
    // The very low initial lastLine lets the first drop through at once. With drops at 0, 10, 30
    // and 65 seconds, lines appear at 0 (1 dropped) and at 65 (3 dropped).
    if (now - note.lastLine < 60.0)
        return;
    WriteLog(now, LOG_WARNING, QStringLiteral("General"),
             "%s datagram of %ld bytes dropped: its counts claim more than it holds (%ld dropped since the last note).",
             source, static_cast<long>(size), note.dropped);
    note.lastLine = now;
    note.dropped = 0;
}
