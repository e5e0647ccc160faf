#pragma once
// The far end of a SPECTRE plug-in's TCP link in the tests: it reads the sentences the stand-in
// library writes through the plug-in and drives the simulated autopilot with sentences of its own.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <cstdio>
#include <functional>
#include <poll.h>
#include <unistd.h>

#include "LinkPeers.h"
#include "support/TestSupport.h"

namespace bvtest {

class CSpectrePeer {
public:
    CTcpServer server;
    int fd = -1;
    QList<QByteArray> lines;   // sentence bodies received (without "$", checksum and line end)

    ~CSpectrePeer() { Drop(); }

    // Waits for the plug-in to connect (the main thread keeps serving window messages); what
    // was received on an earlier connection is forgotten.
    bool Accept(int timeoutMs = 10000)
    {
        Drop();
        lines.clear();
        return PumpUntil([&] { return (fd = server.Accept(20)) >= 0; }, static_cast<unsigned>(timeoutMs));
    }

    void Drop()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        m_pending.clear();
    }

    // Sends "$<body>*hh" with its line end.
    bool Send(const QByteArray& body)
    {
        unsigned sum = 0;
        for (char c : body)
            sum ^= static_cast<unsigned char>(c);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        return WriteAll(fd, "$" + body + tail);
    }

    // Reads what has arrived into lines.
    void Read()
    {
        if (fd < 0)
            return;
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_pending.append(buffer, static_cast<int>(n));
        }
        int end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            QByteArray line = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            const int star = line.lastIndexOf('*');
            if (line.startsWith('$') && star > 0)
                lines << line.mid(1, star - 1);
        }
    }

    // Waits (serving window messages) until done() holds for what was received.
    bool WaitFor(const std::function<bool()>& done, unsigned limitMs = 10000)
    {
        return PumpUntil(
            [&] {
                Read();
                return done();
            },
            limitMs);
    }

    // Index of the first received sentence at or after from that starts with the text, or -1.
    int Find(const QByteArray& start, int from = 0) const
    {
        for (int i = std::max(0, from); i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return -1;
    }
    int Count(const QByteArray& start) const
    {
        int n = 0;
        for (const QByteArray& l : lines)
            n += l.startsWith(start) ? 1 : 0;
        return n;
    }

private:
    QByteArray m_pending;
};

} // namespace bvtest
