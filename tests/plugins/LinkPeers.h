#pragma once
// Peers of the link tests: a socat pseudo-terminal pair and loopback sockets made by the test.
#include <QProcess>
#include <QString>
#include <memory>
#include <netinet/in.h>

namespace bvtest {

// Two pseudo-terminals joined by socat, reachable at two link paths. The link under test opens
// one end; the test writes and reads at the other (OpenPeerEnd).
class CSocatPair {
public:
    CSocatPair(const QString& linkA, const QString& linkB);
    ~CSocatPair();
    // Starts socat and waits until both ends exist; false when it did not come up.
    bool Start();
    // Ends socat: both pseudo-terminals go away.
    void Stop();
    // Opens the test's end raw (blocking); -1 on failure. The caller closes it.
    int OpenPeerEnd() const;
    // The serial link purges what waits at its end when it opens, so bytes written before then
    // are lost. Before the link opens: queues a byte at link A from the peer end and keeps link A
    // open to watch its input queue; false when the byte did not arrive.
    bool ArmPurgeWatch(int peer);
    // After the link was started: waits until that byte is gone, that is, until the link has
    // opened and purged; bytes written from then on reach it. Ends the watch either way.
    bool WaitPurged(int limitMs = 20000);

    QString linkA;
    QString linkB;

private:
    int QueuedAtLinkA() const;
    void EndWatch();

    std::unique_ptr<QProcess> m_process;
    int m_watch = -1;
};

// Writes all bytes to a descriptor (blocking); false on failure.
bool WriteAll(int fd, const QByteArray& bytes);

// A listening TCP socket on 127.0.0.1 at a port the system chose (or the given one).
class CTcpServer {
public:
    explicit CTcpServer(int port = 0);
    ~CTcpServer();
    bool Listening() const { return m_listen >= 0; }
    int Port() const { return m_port; }
    // Waits for a client; the accepted connection's descriptor or -1.
    int Accept(int timeoutMs);
    void Close();

private:
    int m_listen = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (TCP) at the moment of the call.
int UnusedTcpPort();
// A UDP port free at the moment of the call.
int UnusedUdpPort();

// True when an IPv4 UDP socket of this machine is bound to the port, as /proc/net/udp lists them
// (a datagram sent to the port from then on is queued for it). Looking does not touch the port.
bool UdpPortBound(int port);

// Sends one datagram to 127.0.0.1:port from a socket bound to the given local address.
bool SendDatagram(int port, const QByteArray& bytes, const char* from = "127.0.0.1");

} // namespace bvtest
