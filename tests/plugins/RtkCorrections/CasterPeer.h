#pragma once
// A real NTRIP caster on loopback for the correction relay tests: rtklib's str2str serving one
// mount point ("TEST", user "user") on a free port, fed from a TCP connection the test holds.
#include <QProcess>
#include <QString>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LinkPeers.h"
#include "platform/Clock.h"

namespace bvtest {

class CCasterPeer {
public:
    // One "STR" record of 19 fields for the source table.
    static constexpr const char* kSourceTableEntry =
        "Loopback;RTCM 3.2;1005(10);2;GPS;LOOP;DEU;52.50;13.40;0;0;str2str;none;B;N;2400;test";

    explicit CCasterPeer(const QString& password = QStringLiteral("pw")) : m_password(password) {}
    ~CCasterPeer() { Stop(); }

    // Starts str2str on the port (a free one when 0) and waits for its feed connection and
    // for the caster port to answer.
    bool Start(int port = 0)
    {
        Stop();
        m_port = port != 0 ? port : UnusedTcpPort();
        m_feedServer = std::make_unique<CTcpServer>();
        if (!m_feedServer->Listening())
            return false;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->start(QStringLiteral("str2str"),
                         {QStringLiteral("-in"), QStringLiteral("tcpcli://127.0.0.1:%1").arg(m_feedServer->Port()),
                          QStringLiteral("-out"),
                          QStringLiteral("ntripc://user:%1@:%2/TEST:%3")
                              .arg(m_password)
                              .arg(m_port)
                              .arg(QLatin1String(kSourceTableEntry))});
        if (!m_process->waitForStarted(5000))
            return false;
        m_feed = m_feedServer->Accept(10000);
        if (m_feed < 0)
            return false;
        // The caster's port opens a moment after the feed connection.
        const std::uint64_t end = bvplatform::TickCount64() + 5000;
        while (bvplatform::TickCount64() < end) {
            if (Answers(m_port))
                return true;
            bvplatform::SleepMilliseconds(50);
        }
        return false;
    }

    // True when something accepts connections on 127.0.0.1:port.
    static bool Answers(int port)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (s >= 0)
            ::close(s);
        return ok;
    }

    void Stop()
    {
        if (m_feed >= 0) {
            ::close(m_feed);
            m_feed = -1;
        }
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(5000);
            m_process.reset();
        }
        m_feedServer.reset();
    }

    int Port() const { return m_port; }
    // Where the test writes the stream the caster serves.
    int Feed() const { return m_feed; }

private:
    QString m_password;
    int m_port = 0;
    int m_feed = -1;
    std::unique_ptr<CTcpServer> m_feedServer;
    std::unique_ptr<QProcess> m_process;
};

} // namespace bvtest
