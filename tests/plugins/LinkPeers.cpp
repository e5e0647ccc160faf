/*
 * Runs socat as a child process to give tests a pseudo-terminal pair, and makes the loopback TCP
 * and UDP sockets that play the remote device. For the pair the order matters: start it, open the
 * peer end, arm the purge watch with that descriptor before the link opens, then wait for the
 * purge before sending real data. The watch is one extra descriptor on link A, shared by those
 * last two steps and dropped on stop. Waits for socat's links and for the queue poll against a
 * deadline, and failures come back as false or -1.
 */
#include "LinkPeers.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Clock.h"

namespace bvtest {

CSocatPair::CSocatPair(const QString& a, const QString& b)
    : linkA(a), linkB(b)
{
}

CSocatPair::~CSocatPair()
{
    Stop();
}

bool CSocatPair::Start()
{
    // Ends any earlier socat first, so a second start does not mistake its links for the new ones.
    Stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("socat"),
                     {QStringLiteral("pty,raw,echo=0,link=") + linkA, QStringLiteral("pty,raw,echo=0,link=") + linkB});
    if (!m_process->waitForStarted(5000))
        return false;
    const std::uint64_t end = bvplatform::TickCount64() + 5000;
    while (bvplatform::TickCount64() < end) {
        // A started process is not enough: the links appear only once socat has created both
        // terminals.
        if (QFileInfo::exists(linkA) && QFileInfo::exists(linkB))
            return true;
        bvplatform::SleepMilliseconds(10);
    }
    return false;
}

void CSocatPair::Stop()
{
    EndWatch();
    if (!m_process)
        return;
    m_process->terminate();
    // The polite termination comes first because a killed socat gets no chance to remove its
    // links.
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    // socat removes its links when it ends; wait for that so a restart does not find old ones.
    const std::uint64_t end = bvplatform::TickCount64() + 2000;
    while ((QFileInfo::exists(linkA) || QFileInfo::exists(linkB)) && bvplatform::TickCount64() < end)
        bvplatform::SleepMilliseconds(10);
}

int CSocatPair::OpenPeerEnd() const
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int fd = ::open(linkB.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

int CSocatPair::QueuedAtLinkA() const
{
    int queued = 0;
    // -1 means no watch or a failed query, kept apart from 0, which means an empty queue.
    return m_watch >= 0 && ::ioctl(m_watch, TIOCINQ, &queued) == 0 ? queued : -1;
}

bool CSocatPair::ArmPurgeWatch(int peer)
{
    EndWatch();
    m_watch = ::open(linkA.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_watch < 0 || !WriteAll(peer, QByteArray("\n")))
        return false;
    const std::uint64_t end = bvplatform::TickCount64() + 10000;
    // The byte has to travel through socat, so it shows up at link A some time after the write.
    while (QueuedAtLinkA() <= 0 && bvplatform::TickCount64() < end)
        bvplatform::SleepMilliseconds(5);
    return QueuedAtLinkA() > 0;
}

bool CSocatPair::WaitPurged(int limitMs)
{
    const std::uint64_t end = bvplatform::TickCount64() + static_cast<std::uint64_t>(limitMs);
    while (QueuedAtLinkA() > 0 && bvplatform::TickCount64() < end)
        bvplatform::SleepMilliseconds(5);
    // Only an exact 0 counts: the loop also ends on -1 or at the deadline, and neither proves a
    // purge.
    const bool purged = QueuedAtLinkA() == 0;
    // The link keeps the port to itself once open; the watch lets go so the port is the link's alone.
    EndWatch();
    return purged;
}

void CSocatPair::EndWatch()
{
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so each round continues after those already
        // taken.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

CTcpServer::CTcpServer(int port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return;
    // Lets a new server bind a port again while connections of the previous one still linger in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // With port 0 the system picks the number at bind, and getsockname reads it back for Port().
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 4) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Close();
        return;
    }
    m_port = ntohs(address.sin_port);
}

CTcpServer::~CTcpServer()
{
    Close();
}

void CTcpServer::Close()
{
    if (m_listen >= 0)
        ::close(m_listen);
    // The -1 makes a repeated close harmless and is what Listening() and Accept() test.
    m_listen = -1;
}

int CTcpServer::Accept(int timeoutMs)
{
    if (m_listen < 0)
        return -1;
    pollfd fd{m_listen, POLLIN, 0};
    // A time-out (0) and an error (negative) both give -1.
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return -1;
    return ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
}

namespace {

// Binds to port 0, notes the number the system chose and closes the socket again. The port is
// therefore not reserved, and another process could take it before the caller does. Returns 0 when
// no port could be had.
int UnusedPort(int type)
{
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

} // namespace

int UnusedTcpPort()
{
    return UnusedPort(SOCK_STREAM);
}

int UnusedUdpPort()
{
    return UnusedPort(SOCK_DGRAM);
}

bool UdpPortBound(int port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // "  sl  local_address rem_address ...", then one line per socket: "  12: 0100007F:1F90 ...".
    const QList<QByteArray> lines = table.readAll().split('\n');
    // Starts at 1 to skip the heading line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Collapsing the column padding makes the local address field 1: "12: 0100007F:1F90" gives
        // "12:" and "0100007F:1F90".
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const qsizetype colon = fields[1].indexOf(':');
        bool ok = false;
        // The port is hexadecimal: 1F90 is 8080. A failed conversion yields 0, so ok keeps it from
        // matching port 0.
        if (colon >= 0 && fields[1].mid(colon + 1).toInt(&ok, 16) == port && ok)
            return true;
    }
    return false;
}

bool SendDatagram(int port, const QByteArray& bytes, const char* from)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                    ::sendto(s, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                             reinterpret_cast<sockaddr*>(&to), sizeof to) == bytes.size();
    ::close(s);
    return ok;
}

} // namespace bvtest
