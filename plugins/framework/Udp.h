#pragma once
// One UDP socket: either bound to a local port for receiving or connected to a remote host and
// port for sending. Waits are poll() calls that the plug-in's stop and wake signals end as well.
//
// Result codes: 0, 10230 socket (or already open for Connect), 10231 not ready, 10234 bind or
// connect failed, 10236 host not resolved; -1 when Open found a socket still open (it is closed).
#include <netinet/in.h>

#include <memory>
#include <vector>

#include "platform/SyncEvent.h"

class CUdp {
public:
    CUdp();
    ~CUdp();
    CUdp(const CUdp&) = delete;
    CUdp& operator=(const CUdp&) = delete;

    int Open(long port);
    int Connect(const char* host, long port);
    void Close();
    bool IsOpen() const { return open != 0; }

    // Receives one datagram of at most size bytes: 0 with its length, -1 when closed, on a
    // socket error or when nothing from an accepted sender is waiting.
    int Receive(char* buffer, int size, int* received);
    int SendTo(const char* bytes, int count, int* sent);
    // 0 data, 1 stop, 2 wake (only together with a stop event), -1 time-out or error.
    int Wait(const std::shared_ptr<bvplatform::CSyncEvent>& stop,
             const std::shared_ptr<bvplatform::CSyncEvent>& wake, int timeoutMs);

    // Takes datagrams only from these IPv4 addresses (network order); an empty list takes any.
    void SetAcceptedSenders(std::vector<in_addr_t> senders) { m_senders = std::move(senders); }
    // Datagrams dropped because of their sender since the socket was opened.
    long Rejected() const { return m_rejected; }
    // The sender of the first dropped datagram (network order), 0 when none was dropped.
    in_addr_t FirstRejected() const { return m_firstRejected; }

    bool winsockReady = true;
    bool open = false;
    int socket = -1;
    sockaddr_in localAddress{};
    sockaddr_in remoteAddress{};

private:
    std::vector<in_addr_t> m_senders;
    long m_rejected = 0;
    in_addr_t m_firstRejected = 0;
};

// The IPv4 addresses of a host name or address; empty when it cannot be resolved.
std::vector<in_addr_t> ResolveIpv4(const char* host);
