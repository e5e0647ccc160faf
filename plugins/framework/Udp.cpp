/*
 * Moves single datagrams through one IPv4 UDP socket. Open binds it for receiving; Connect fixes
 * the remote end, which SendTo relies on because it passes no address. A receiver goes from Wait
 * to Receive, which skips senders missing from a non-empty m_senders, so a Wait that reported data
 * can be followed by a Receive that finds none. When Open or Connect returns 10234, errno holds
 * the reason.
 */
#include "framework/Udp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Keeps the resolver's order and leaves out repeats; Connect takes the first address.
std::vector<in_addr_t> ResolveIpv4(const char* host)
{
    std::vector<in_addr_t> addresses;
    if (!host || !*host)
        return addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &result) != 0)
        return addresses;
    for (addrinfo* a = result; a; a = a->ai_next) {
        const in_addr_t address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    ::freeaddrinfo(result);
    return addresses;
}

CUdp::CUdp() = default;

CUdp::~CUdp()
{
    Close();
}

void CUdp::Close()
{
    if (socket >= 0)
        ::close(socket);
    socket = -1;
    open = false;
}

int CUdp::Open(long port)
{
    if (!winsockReady)
        return 10231;
    if (socket >= 0) {
        Close();
        return -1;
    }
    m_rejected = 0;
    m_firstRejected = 0;
    socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 10230;
    localAddress = {};
    localAddress.sin_family = AF_INET;
    localAddress.sin_port = htons(static_cast<uint16_t>(port));
    localAddress.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&localAddress), sizeof localAddress) != 0) {
        // Close could overwrite the errno of bind, so it is put back afterwards.
        const int error = errno;
        Close();
        errno = error;
        return 10234;
    }
    // The system's buffer sizes stay: a 4 kB receive buffer holds a single large datagram and
    // drops the next ones of a burst.
    open = true;
    return 0;
}

int CUdp::Connect(const char* host, long port)
{
    if (!winsockReady)
        return 10231;
    // Unlike in Open, a socket that is already open stays open and only this call fails.
    if (socket >= 0)
        return 10230;
    socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 10230;
    const std::vector<in_addr_t> addresses = ResolveIpv4(host);
    if (addresses.empty()) {
        Close();
        // getaddrinfo reports through its return value, so errno gets a reason by hand, and only
        // after Close.
        errno = EHOSTUNREACH;
        return 10234;
    }
    remoteAddress = {};
    remoteAddress.sin_family = AF_INET;
    remoteAddress.sin_port = htons(static_cast<uint16_t>(port));
    remoteAddress.sin_addr.s_addr = addresses.front();
    if (::connect(socket, reinterpret_cast<sockaddr*>(&remoteAddress), sizeof remoteAddress) != 0) {
        const int error = errno;
        Close();
        errno = error;
        return 10234;
    }
    open = true;
    return 0;
}

int CUdp::Receive(char* buffer, int size, int* received)
{
    if (received)
        *received = 0;
    if (socket < 0 || !buffer || size <= 0)
        return -1;
    for (;;) {
        // Cleared in each round, so that no bytes of a longer dropped datagram remain behind a
        // shorter accepted one. A datagram that fills size leaves no zero at the end, and what
        // goes beyond size is lost.
        std::memset(buffer, 0, static_cast<size_t>(size));
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(socket, buffer, static_cast<size_t>(size), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        // This is also the way out of the loop when only foreign datagrams were queued: with the
        // queue empty, MSG_DONTWAIT makes recvfrom fail instead of wait.
        if (n < 0)
            return -1;
        if (!m_senders.empty() &&
            std::find(m_senders.begin(), m_senders.end(), from.sin_addr.s_addr) == m_senders.end()) {
            // Not from the configured host: dropped, the next one is looked at.
            if (m_rejected++ == 0)
                m_firstRejected = from.sin_addr.s_addr;
            continue;
        }
        // An empty datagram is a success with length 0, not the end of anything as it would be on
        // a TCP socket.
        if (received)
            *received = static_cast<int>(n);
        return 0;
    }
}

int CUdp::SendTo(const char* bytes, int count, int* sent)
{
    if (sent)
        *sent = 0;
    if (socket < 0)
        return -1;
    const ssize_t n = ::send(socket, bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
    if (n < 0)
        return -1;
    if (sent)
        *sent = static_cast<int>(n);
    return 0;
}

int CUdp::Wait(const std::shared_ptr<bvplatform::CSyncEvent>& stop,
               const std::shared_ptr<bvplatform::CSyncEvent>& wake, int timeoutMs)
{
    if (socket < 0)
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
    // Data goes before stop and stop before wake when several are ready. An error on the socket
    // without readable data matches none of the tests and gives -1.
    if (fds[0].revents & POLLIN)
        return 0;
    if (fds[1].revents & POLLIN)
        return 1;
    if (fds[2].revents & POLLIN)
        return 2;
    return -1;
}
