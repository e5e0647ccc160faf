/*
 * Opens a non-blocking IPv4 TCP socket and hands its bytes out by lines or by blocks. Received
 * bytes take one path: Receive appends them to m_buffer at m_end, and ReadLine and Read take them
 * from m_begin. That unread range outlives the socket: when the peer ends the connection only the
 * descriptor goes, and what had arrived stays readable until Close or the next Connect drops it.
 * There is no lock, so the indexes and the descriptor belong to one thread at a time.
 */
#include "framework/Tcp.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Clock.h"

namespace {

constexpr int kReceiveChunk = 16384;

} // namespace

CTcp::CTcp()
    : m_buffer(kReceiveChunk)
{
}

CTcp::~CTcp()
{
    Close();
}

// Gives up the descriptor but leaves m_begin and m_end alone, so that a last line received just
// before the peer's end can still be read. Close drops those bytes as well.
void CTcp::Shutdown()
{
    if (socket >= 0) {
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        socket = -1;
    }
    connected = 0;
}

void CTcp::Close()
{
    Shutdown();
    m_begin = m_end = 0;
}

int CTcp::Connect(const char* host, long port)
{
    if (!winsockReady)
        return 10211;
    if (socket >= 0) {
        Close();
        return -1;
    }
    m_peerClosed = false;
    m_begin = m_end = 0;
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket < 0)
        return 10210;
    const int on = 1;
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        Close();
        return 10213;
    }
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
        Close();
        return 10214;
    }
    char service[16];
    std::snprintf(service, sizeof service, "%ld", port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    if (!host || ::getaddrinfo(host, service, &hints, &result) != 0 || !result) {
        if (result)
            ::freeaddrinfo(result);
        Close();
        return 10215;
    }
    int rc = ::connect(socket, result->ai_addr, result->ai_addrlen);
    ::freeaddrinfo(result);
    if (rc != 0 && errno != EINPROGRESS) {
        // Close may change errno, so the reason is kept first.
        const int reason = errno;
        Close();
        return reason == ECONNREFUSED ? Refused : 10212;
    }
    if (rc != 0) {
        // A pending connect ends by making the socket writable. poll skips an entry of -1, so the
        // second one counts only with an interrupt set. An interrupt that fires first leaves
        // fds[0].revents at 0 and ends in 10212, like a time-out.
        pollfd fds[2] = {{socket, POLLOUT, 0}, {-1, POLLIN, 0}};
        if (m_interrupt)
            fds[1].fd = m_interrupt->Descriptor();
        const int ready = ::poll(fds, 2, kConnectTimeoutMs);
        // A failed connect makes the socket writable too; SO_ERROR tells success from failure.
        // After a time-out it is not asked and error stays 0.
        int error = 0;
        socklen_t length = sizeof error;
        if (ready <= 0 || !(fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) ||
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            Close();
            return error == ECONNREFUSED ? Refused : 10212;
        }
    }
    connected = 1;
    // The socket keeps the system's buffer sizes: fixing them small turns off the kernel's
    // window tuning, and with delayed acknowledgements a 4 kB window carries only some hundred
    // lines a second.
    return 0;
}

bool CTcp::Receive()
{
    if (socket < 0)
        return false;
    // The callers come here with nothing unread, so the indexes restart at 0 and recv has the
    // whole buffer as room.
    if (m_begin == m_end)
        m_begin = m_end = 0;
    if (m_end == static_cast<int>(m_buffer.size())) {
        // Move what is left to the front.
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, static_cast<size_t>(m_end - m_begin));
        m_end -= m_begin;
        m_begin = 0;
    }
    const ssize_t n = ::recv(socket, m_buffer.data() + m_end, m_buffer.size() - static_cast<size_t>(m_end), MSG_DONTWAIT);
    if (n > 0) {
        m_end += static_cast<int>(n);
        return true;
    }
    // EAGAIN and EINTR only mean that nothing came now: the result is false with the socket still
    // open, which is how the callers tell this from an ended connection.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // The peer ended the connection, or it broke.
        m_peerClosed = true;
        Shutdown();
    }
    return false;
}

int CTcp::ReadLine(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    int length = 0;
    const std::uint64_t deadline = bvplatform::TickCount64() + kLineTimeoutMs;
    for (;;) {
        while (m_begin < m_end) {
            const char c = m_buffer[static_cast<size_t>(m_begin++)];
            // CR and LF each end a line, so "A\r\nB\r\n" gives "A", an empty line, "B" and an
            // empty line again. Callers must expect the empty ones.
            if (c == '\r' || c == '\n')
                return 0;
            if (length < size - 1)
                buffer[length++] = c;
        }
        if (socket < 0)
            return -1;
        if (Receive())
            continue;
        if (socket < 0)
            return -1;
        const std::uint64_t now = bvplatform::TickCount64();
        if (now >= deadline)
            return -1;
        // now is below deadline here, so the unsigned difference cannot wrap. The result of poll
        // is not needed, as the loop tries Receive again in any case.
        pollfd fd{socket, POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(deadline - now));
    }
}

int CTcp::Read(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    if (m_begin == m_end && !Receive())
        return socket < 0 ? -1 : 0;
    const int count = std::min(size, m_end - m_begin);
    std::memcpy(buffer, m_buffer.data() + m_begin, static_cast<size_t>(count));
    m_begin += count;
    return count;
}

int CTcp::Send(const char* bytes, int count, int* sent)
{
    if (sent)
        *sent = 0;
    if (socket < 0 || !connected)
        return -1;
    // Either this send or the one after the wait may take only part of the bytes, so the caller
    // has to compare sent with count. MSG_NOSIGNAL turns writing to a broken connection into an
    // error instead of a SIGPIPE.
    ssize_t n = ::send(socket, bytes, static_cast<size_t>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The send buffer is full: give the peer a moment to take some.
        pollfd fd{socket, POLLOUT, 0};
        if (::poll(&fd, 1, kLineTimeoutMs) > 0)
            n = ::send(socket, bytes, static_cast<size_t>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (n < 0)
        return -1;
    if (sent)
        *sent = static_cast<int>(n);
    return 0;
}

int CTcp::Wait(const std::shared_ptr<bvplatform::CSyncEvent>& stop,
               const std::shared_ptr<bvplatform::CSyncEvent>& wake, int timeoutMs)
{
    // poll sees only what the kernel holds, not bytes already in m_buffer, so these are checked
    // first.
    if (m_begin < m_end)
        return 0;
    if (!connected || socket < 0)
        return -1;
    pollfd fds[3] = {{socket, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    if (stop) {
        fds[1].fd = stop->Descriptor();
        if (wake)
            fds[2].fd = wake->Descriptor();
    }
    const int ready = ::poll(fds, 3, std::max(0, timeoutMs));
    if (ready <= 0)
        return -1;
    // The bytes are fetched here, so the next Read or ReadLine finds them in the buffer. A hang-up
    // takes the same way, and Receive closes the socket once no data is left.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
        return Receive() ? 0 : -1;
    if (fds[1].revents & POLLIN)
        return 1;
    if (fds[2].revents & POLLIN)
        return 2;
    return -1;
}
