#pragma once
// A TCP client connection for line-based devices. The socket is non-blocking; every wait is a
// poll() that the plug-in's stop and wake signals end as well. Received bytes are buffered, so a
// line is taken from the buffer without a system call per byte.
//
// Result codes of Connect: 0, 10210 socket, 10211 not ready, 10212 unreachable or no answer
// within 5 s, 10213 reuse flag, 10214 non-blocking flag, 10215 host not resolved, 10218 refused
// by the host (CTcp::Refused); -1 when a socket was still open (it is closed).
#include <memory>
#include <vector>

#include "platform/SyncEvent.h"

class CTcp {
public:
    CTcp();
    ~CTcp();
    CTcp(const CTcp&) = delete;
    CTcp& operator=(const CTcp&) = delete;

    // The host answered that nothing listens on the port: trying again at once is no use.
    static constexpr int Refused = 10218;

    int Connect(const char* host, long port);
    void Close();
    // Reads one line ended by CR or LF into the buffer (at most size - 1 characters, the rest
    // of a longer line is dropped), waiting at most 1 s for it: 0 for a line (an empty one when
    // the end comes first), -1 when the second passed or the connection ended. The buffer is
    // zero-terminated and keeps what was received in every case.
    int ReadLine(char* buffer, int size);
    // Takes up to size bytes that have arrived, without waiting: the count (0 when none is
    // there yet), -1 once the connection ended and nothing is left. For streams framed by their
    // own length fields.
    int Read(char* buffer, int size);
    // 0 when at least part of the bytes was sent, -1 when closed or on a socket error.
    int Send(const char* bytes, int count, int* sent);
    // Waits for data, the stop event or the wake event (the wake event counts only together
    // with the stop event): 0 data, 1 stop, 2 wake, -1 time-out, error or a closed connection.
    // Data wins when several are ready. A connection the peer closed is closed here.
    int Wait(const std::shared_ptr<bvplatform::CSyncEvent>& stop,
             const std::shared_ptr<bvplatform::CSyncEvent>& wake, int timeoutMs);

    // An event that ends the wait for a connection (the plug-in's stop signal).
    void SetInterrupt(std::shared_ptr<bvplatform::CSyncEvent> stop) { m_interrupt = std::move(stop); }
    // True once the peer closed the connection or it broke; cleared by Connect.
    bool PeerClosed() const { return m_peerClosed; }
    bool IsConnected() const { return connected != 0; }
    // Bytes received but not read yet.
    int Buffered() const { return m_end - m_begin; }

    bool winsockReady = true;   // the socket layer needs no start-up here
    int connected = 0;
    int socket = -1;

    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kLineTimeoutMs = 1000;

private:
    // Receives what is there into the buffer; false when nothing came (the connection is closed
    // when the peer ended it or it broke).
    bool Receive();
    void Shutdown();

    std::shared_ptr<bvplatform::CSyncEvent> m_interrupt;
    std::vector<char> m_buffer;
    int m_begin = 0;
    int m_end = 0;
    bool m_peerClosed = false;
};
