#pragma once
// A UDP socket on 127.0.0.1 at a port the system chose, keeping what arrives: the far end of a
// plug-in that sends on UDP.
#include <QByteArray>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace bvtest {

struct CLoopbackDatagrams {
    CLoopbackDatagrams()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            socklen_t length = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
            port = ntohs(a.sin_port);
        }
    }
    ~CLoopbackDatagrams()
    {
        if (fd >= 0)
            ::close(fd);
    }
    CLoopbackDatagrams(const CLoopbackDatagrams&) = delete;
    CLoopbackDatagrams& operator=(const CLoopbackDatagrams&) = delete;
    // Moves what arrived into the list, without waiting.
    void Take()
    {
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            char buffer[2048];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0)
                break;
            datagrams.push_back(QByteArray(buffer, static_cast<int>(n)));
        }
    }
    // The datagrams that start so.
    int Count(const char* head) const
    {
        int n = 0;
        for (const QByteArray& d : datagrams)
            n += d.startsWith(head) ? 1 : 0;
        return n;
    }
    int fd = -1;
    int port = 0;
    std::vector<QByteArray> datagrams;
};

} // namespace bvtest
