// The link operations of the application object: open, wait on, read, write and close the
// serial, TCP or UDP link that the device settings select.
#include <arpa/inet.h>
#include <poll.h>
#include <cerrno>
#include <cstring>

#include "platform/AnsiCodec.h"
#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include "foundation/HelperText.h"
#include "framework/MFCSerial.h"
#include "framework/PluginApp.h"
#include "framework/PluginHelpers.h"
#include "framework/Tcp.h"
#include "framework/Udp.h"

namespace {

const QString kGeneral = QStringLiteral("General");

constexpr int kSerialReadTimeoutMs = 500;
// Also the longest single pause in ServeBrokenLink, so a worker gets control back at least this
// often while a link is down.
constexpr int kSocketWaitMs = 500;
constexpr int kTcpAttempts = 3;
constexpr int kTcpLineBuffer = 2048;
constexpr int kUdpDatagram = 2048;
constexpr long kPortLast = 65535;
// The delay starts here, doubles after each failed attempt and stops growing at the value below:
// 1, 2, 4, 8, 16, then 30 seconds.
constexpr unsigned kFirstReopenDelayMs = 1000;
constexpr unsigned kLastReopenDelayMs = 30000;

QString ErrorText(int code)
{
    QString text;
    return GetErrorText(code, text);
}

// The log calls pass constData() of this temporary; it lives until the end of the full call
// expression, so the pointer must not be kept beyond it.
QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

} // namespace

// Worked out from config on every call, not remembered from the open. The connection settings must
// therefore stay the same between OpenConnection and CloseConnection, or reads, writes and the
// close go to a different link object. The serial, TCP and local UDP objects must all exist, even
// though one link uses only some of them.
CPluginApp::Link CPluginApp::SelectedLink() const
{
    if (!serial || !tcp || !udpLocal)
        return Link::None;
    if (config.connection == 0)
        return Link::Serial;
    if (config.connection == 1) {
        if (config.socketType == 0)
            return Link::Tcp;
        if (config.socketType == 1)
            return Link::Udp;
    }
    return Link::None;
}

// Returns 0 or -1 and records the outcome in m_sessionOpen, which ServeBrokenLink needs to tell a
// lost link from one that was never opened. A failure leaves m_linkBroken and the reopen delay
// alone, because ServeBrokenLink also calls this for its attempts and keeps count of them itself.
int CPluginApp::OpenConnection()
{
    int result = -1;
    switch (SelectedLink()) {
    case Link::Serial:
        result = OpenSerial();
        break;
    case Link::Tcp:
        result = OpenTcp();
        break;
    case Link::Udp:
        result = OpenUdp();
        break;
    case Link::None:
        break;
    }
    m_sessionOpen = result == 0;
    if (result == 0) {
        m_linkBroken = false;
        m_reopenDelayMs = kFirstReopenDelayMs;
    }
    return result;
}

int CPluginApp::OpenSerial()
{
    const long port = config.serialPort;
    if (port < 1 || port > 256) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral,
                 "Failed to open serial port: [COM%ld]. The requested serial port does not exist on this system.", port);
        return -1;
    }
    // The settings are copied from config at each open, so a reopen after a loss uses the current
    // ones.
    serial->port = config.serialPort;
    serial->speed = config.serialSpeed;
    serial->format = config.serialFormat;
    serial->readTimeout = config.serialTimeout;
    serial->SetInterrupt(startStopEvent, wakeEvent);
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Opening serial port: [COM%ld] with a speed of %ld bps...", port,
             static_cast<long>(config.serialSpeed));
    const int code = serial->Open();
    if (code != 0) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open serial port: [COM%ld]. %s.", port,
                 Utf8(ErrorText(code)).constData());
        return -1;
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "Successfully opened serial port: [COM%ld].", port);
    return 0;
}

// For TCP, socketPortLocal holds the port on the remote host; socketPortRemote is not used.
int CPluginApp::OpenTcp()
{
    if (config.hostName.isEmpty()) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral,
                 "Failed to open TCP connection: The destination host name or IP address must be set.");
        return -1;
    }
    const long port = config.socketPortLocal;
    if (port < 1 || port > kPortLast) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral,
                 "Failed to open TCP connection: An invalid TCP port number was supplied. The valid range is (1..65535).");
        return -1;
    }
    WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Opening TCP connection to: [%s] on port: [%ld]...",
             Utf8(config.hostName).constData(), port);
    // Kept in a named variable because its pointer is used in every attempt of the loop.
    const QByteArray host = WideToAnsi(config.hostName);
    tcp->SetInterrupt(startStopEvent);
    for (int attempt = 0; attempt < kTcpAttempts; ++attempt) {
        const int code = tcp->Connect(host.constData(), port);
        if (code == 0) {
            WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "TCP connection established.");
            return 0;
        }
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open TCP connection: %s.", Utf8(ErrorText(code)).constData());
        // A refusal or a stop request ends the attempts early; other errors are tried again at
        // once, up to three times in all. The stop event is only looked at, not reset, so the
        // worker still sees it afterwards.
        if (code == CTcp::Refused || (startStopEvent && startStopEvent->IsSet()))
            break;
    }
    return -1;
}

// Binds the local port for receiving and, when socketPortRemote is not 0, also connects udpRemote
// for sending. Names and ports are checked first, so a wrong local port or an unknown host returns
// before the current sockets are touched.
int CPluginApp::OpenUdp()
{
    const long port = config.socketPortLocal;
    if (port < 1 || port > kPortLast) {
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral,
                 "Failed to open UDP connection: An invalid UDP port number was supplied. The valid range is (1..65535).");
        return -1;
    }
    if (config.hostName.isEmpty())
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Opening UDP session on port: [%ld]...", port);
    else
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Opening UDP session to: [%s] on port: [%ld]...",
                 Utf8(config.hostName).constData(), port);

    // With a host named, only its datagrams are taken: nobody else on the network can feed
    // the device's data in.
    std::vector<in_addr_t> senders;
    if (!config.hostName.isEmpty()) {
        senders = ResolveIpv4(WideToAnsi(config.hostName).constData());
        if (senders.empty()) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open UDP session: %s",
                     Utf8(ErrorText(10236)).constData());
            return -1;
        }
    }
    udpLocal->Close();
    if (udpLocal->Open(port) != 0) {
        // Saved before anything else runs, since the calls in the log line can change errno.
        const int error = errno;
        WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral, "Failed to open UDP session: Failed to bind local UDP port: [%ld], %s.",
                 port, std::strerror(error));
        return -1;
    }
    // Without a host name the list is empty here.
    udpLocal->SetAcceptedSenders(senders);
    if (config.socketPortRemote != 0 && udpRemote) {
        udpRemote->Close();
        const long remote = config.socketPortRemote;
        // The range test comes first, so Connect is not called with an impossible port. errno then
        // says nothing about this failure, which is why EINVAL is reported for it.
        if (remote < 1 || remote > kPortLast || udpRemote->Connect(WideToAnsi(config.hostName).constData(), remote) != 0) {
            const int error = remote < 1 || remote > kPortLast ? EINVAL : errno;
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral,
                     "Failed to open UDP session: Failed to connect remote UDP port: [%ld], %s.", remote, std::strerror(error));
            // A failed open must not leave the local port bound.
            udpLocal->Close();
            return -1;
        }
    }
    WriteLog(GetTimeSeconds(), LOG_SUCCESS, kGeneral, "UDP session started.");
    return 0;
}

// Closes on purpose, as opposed to a loss: clearing both flags at the end makes ServeBrokenLink
// return 0 at once, so the link is not opened again behind the caller's back.
void CPluginApp::CloseConnection()
{
    switch (SelectedLink()) {
    case Link::Serial:
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Closing serial port...");
        // The close sends what was written last (a stop command) before it purges the rest.
        serial->PurgeRx();
        serial->Close();
        break;
    case Link::Tcp:
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Closing TCP session...");
        tcp->Close();
        break;
    case Link::Udp:
        WriteLog(GetTimeSeconds(), LOG_INFO, kGeneral, "Closing UDP session...");
        if (udpLocal->IsOpen()) {
            // The dropped datagrams are summed up once here, while the socket is still open,
            // instead of being logged one by one.
            if (udpLocal->Rejected() > 0) {
                in_addr address{udpLocal->FirstRejected()};
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &address, text, sizeof text);
                WriteLog(GetTimeSeconds(), LOG_WARNING, kGeneral,
                         "UDP session dropped %ld datagrams from hosts other than [%s], the first from [%s].",
                         udpLocal->Rejected(), Utf8(config.hostName).constData(), text);
            }
            udpLocal->Close();
        }
        if (udpRemote && udpRemote->IsOpen())
            udpRemote->Close();
        break;
    case Link::None:
        break;
    }
    m_sessionOpen = false;
    m_linkBroken = false;
}

// Returns 1 for stop, 2 for wake and 0 for neither. Stop is tested first and stays set, so every
// later call reports it too; a wake that is set at the same time stays pending.
int CPluginApp::TestSignals()
{
    if (startStopEvent && startStopEvent->IsSet())
        return 1;
    if (wakeEvent && wakeEvent->IsSet()) {
        // Reported once: the command or event it announced is taken now.
        wakeEvent->Reset();
        return 2;
    }
    return 0;
}

// Called at the start of each WaitForData pass to find a lost link and bring it back. Returns 0
// when the link can be used as normal, 1 for stop, 2 for wake and -1 when this pass has no data to
// offer. Just serial and TCP links can be found broken; a UDP session always falls through to 0.
int CPluginApp::ServeBrokenLink()
{
    const Link link = SelectedLink();
    if (!m_sessionOpen)
        return 0;
    if (!m_linkBroken) {
        // A TCP link closed by the other side counts as broken only once its buffer is empty, so
        // lines received before the close are still read.
        if (link == Link::Serial && serial->IsLost()) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral,
                     "Serial port [COM%ld] is no longer available. It is opened again as soon as it returns.",
                     static_cast<long>(config.serialPort));
        } else if (link == Link::Tcp && !tcp->IsConnected() && tcp->Buffered() == 0) {
            WriteLog(GetTimeSeconds(), LOG_ERROR, kGeneral,
                     "TCP connection to: [%s] on port: [%ld] was closed by the remote side. It is opened again as soon "
                     "as possible.", Utf8(config.hostName).constData(), static_cast<long>(config.socketPortLocal));
        } else {
            return 0;
        }
        // The loss is logged once, on this transition; later passes skip the block. The first
        // attempt comes a full second after the loss was noticed.
        m_linkBroken = true;
        m_reopenDelayMs = kFirstReopenDelayMs;
        m_reopenTick = bvplatform::TickCount64() + m_reopenDelayMs;
        if (link == Link::Serial)
            serial->Close();
    }

    // Wait for the next attempt, or at most the usual wait, serving stop and wake meanwhile.
    const std::uint64_t now = bvplatform::TickCount64();
    if (now < m_reopenTick) {
        // With 700 ms left, this pass waits at most 500 ms and the next one the remaining 200 ms.
        const long wait = static_cast<long>(std::min<std::uint64_t>(m_reopenTick - now, kSocketWaitMs));
        // Either signal ends the pause.
        pollfd fds[2] = {{startStopEvent ? startStopEvent->Descriptor() : -1, POLLIN, 0},
                         {wakeEvent ? wakeEvent->Descriptor() : -1, POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(wait));
        // The result of poll is not needed: TestSignals finds out which event ended the pause and
        // resets a wake. poll skips the entries with descriptor -1.
        const int signal = TestSignals();
        return signal != 0 ? signal : -1;
    }
    // The delay is over, but a pending stop or command goes before an attempt that may take a
    // while.
    const int signal = TestSignals();
    if (signal != 0)
        return signal;
    if (OpenConnection() == 0)
        return -1;   // up again: the next pass waits for its data
    // The failed OpenConnection has cleared this flag. Left false, the next pass would return 0 at
    // the top and no further attempt would be made.
    m_sessionOpen = true;   // still this session: keep trying
    m_linkBroken = true;
    m_reopenDelayMs = std::min(m_reopenDelayMs * 2, kLastReopenDelayMs);
    m_reopenTick = bvplatform::TickCount64() + m_reopenDelayMs;
    return -1;
}

// One pass of a worker's loop: 0 means go on and read, 1 stop, 2 a command or event is waiting, -1
// nothing to read this time. Loss of the link is dealt with before the wait, so a broken link is
// not waited on.
int CPluginApp::WaitForData()
{
    const Link link = SelectedLink();
    if (link == Link::None)
        return -1;
    const int broken = ServeBrokenLink();
    if (broken != 0)
        return broken;
    switch (link) {
    case Link::Serial: {
        // The serial read does its own waiting.
        const int signal = TestSignals();
        return signal;
    }
    case Link::Tcp: {
        const int result = tcp->Wait(startStopEvent, wakeEvent, kSocketWaitMs);
        // Reset here so that a wake is reported once, as in TestSignals. The stop event stays set.
        if (result == 2)
            wakeEvent->Reset();
        return result;
    }
    case Link::Udp: {
        const int result = udpLocal->Wait(startStopEvent, wakeEvent, kSocketWaitMs);
        if (result == 2)
            wakeEvent->Reset();
        return result;
    }
    case Link::None:
        break;
    }
    return -1;
}

// Reads one line from a serial or TCP link. For UDP it gives a whole datagram up to its first zero
// byte, which may hold several lines; ForEachLine takes them apart.
int CPluginApp::ReadLine(QString& line)
{
    line.clear();
    switch (SelectedLink()) {
    case Link::Serial:
        // Set before each read, so line reads use this wait and not the config.serialTimeout given
        // at the open.
        serial->SetReadTimeout(kSerialReadTimeoutMs);
        return serial->ReadLine(&line);
    case Link::Tcp: {
        char buffer[kTcpLineBuffer];
        const int result = tcp->ReadLine(buffer, kTcpLineBuffer);
        line = bvplatform::AnsiToUnicode(buffer, static_cast<qsizetype>(std::strlen(buffer)));
        return result;
    }
    case Link::Udp: {
        // One byte more than the largest datagram, so a full one still ends in a zero.
        char buffer[kUdpDatagram + 1];
        int received = 0;
        if (udpLocal->Receive(buffer, kUdpDatagram, &received) != 0)
            return -1;
        buffer[kUdpDatagram] = '\0';
        line = bvplatform::AnsiToUnicode(buffer, static_cast<qsizetype>(std::strlen(buffer)));
        return 0;
    }
    case Link::None:
        break;
    }
    return -1;
}

// Returns the number of bytes read, which may be less than size, or -1. It never returns 0, so a
// caller cannot tell a quiet link from a failed one.
int CPluginApp::ReadBytes(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    switch (SelectedLink()) {
    case Link::Serial: {
        int count = 0;
        BYTE c = 0;
        // Takes what is already there first; only when that is nothing does the code below wait,
        // once, for more to arrive.
        while (count < size && serial->ReadChar(&c) == 0)
            buffer[count++] = static_cast<char>(c);
        if (count == 0 && serial->IsOpen()) {
            const int timeout = config.serialTimeout > 0 ? static_cast<int>(config.serialTimeout) : kSerialReadTimeoutMs;
            pollfd fds[2] = {{serial->handle, POLLIN, 0}, {startStopEvent ? startStopEvent->Descriptor() : -1, POLLIN, 0}};
            // The stop event also ends the wait, but without input on the port the result is then
            // -1. The event is not reset, so the next TestSignals reports it.
            if (::poll(fds, 2, timeout) > 0 && (fds[0].revents & POLLIN)) {
                while (count < size && serial->ReadChar(&c) == 0)
                    buffer[count++] = static_cast<char>(c);
            }
        }
        return count > 0 ? count : -1;
    }
    case Link::Tcp: {
        const int count = tcp->Read(buffer, size);
        return count > 0 ? count : -1;
    }
    case Link::Udp: {
        int received = 0;
        if (udpLocal->Receive(buffer, size, &received) != 0 || received <= 0)
            return -1;
        return received;
    }
    case Link::None:
        break;
    }
    return -1;
}

// Sends everything or returns -1, in which case part of the data may already have gone out. Serial
// and UDP data go through a single Write.
int CPluginApp::WriteAll(const char* bytes, int count)
{
    if (!bytes || count <= 0)
        return -1;
    if (SelectedLink() != Link::Tcp)
        return Write(bytes, count);
    int done = 0;
    while (done < count) {
        int sent = 0;
        // TCP may accept just part of the data: of 100 bytes the first call might take 60, and the
        // next then starts at byte 60 with 40 to go. Treating a count of 0 as failure keeps the
        // loop from running forever.
        if (tcp->Send(bytes + done, count - done, &sent) != 0 || sent <= 0)
            return -1;
        done += sent;
    }
    return 0;
}

// Makes a single send call and returns its result code. For TCP and UDP the number of bytes sent
// is not passed on; WriteAll is the one that follows it for TCP.
int CPluginApp::Write(const char* bytes, int count)
{
    if (!bytes || count <= 0)
        return -1;
    switch (SelectedLink()) {
    case Link::Serial:
        return serial->Write(bytes, count, config.serialTimeout);
    case Link::Tcp: {
        int sent = 0;
        return tcp->Send(bytes, count, &sent);
    }
    case Link::Udp: {
        // udpRemote is opened in OpenUdp only for a non-zero socketPortRemote, so a receive-only
        // session has nothing to send through.
        if (!udpRemote || !udpRemote->IsOpen())
            return -1;
        int sent = 0;
        return udpRemote->SendTo(bytes, count, &sent);
    }
    case Link::None:
        break;
    }
    return -1;
}
