#pragma once
// The fake sounder of FakeSounder.h at the device's end of a pseudo-terminal, on a thread of its
// own: every command ended by a CR is answered; the test may write data to the link as well.
#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FakeSounder.h"
#include "LinkPeers.h"

namespace bvtest {

// The fake sounder on its own thread, answering every command that ends with a CR.
class SounderPeer {
public:
    explicit SounderPeer(int fd) : m_fd(fd) {}
    ~SounderPeer() { Stop(); }

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return sounder.commands;
    }
    std::string Bytes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bytes;
    }
    bool Saw(const std::string& command)
    {
        const auto c = Commands();
        return std::find(c.begin(), c.end(), command) != c.end();
    }
    // Forgets what was received so far.
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        sounder.commands.clear();
        m_bytes.clear();
    }
    void Write(const std::string& bytes)
    {
        std::lock_guard<std::mutex> guard(m_writeLock);
        WriteAll(m_fd, QByteArray::fromStdString(bytes));
    }

    bvtest::FakeSounder sounder;

private:
    void Run()
    {
        std::string partial;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            for (ssize_t i = 0; i < n; ++i) {
                std::string answer;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_bytes.push_back(buffer[i]);
                    if (buffer[i] != '\r') {
                        partial.push_back(buffer[i]);
                        continue;
                    }
                    answer = sounder.Answer(partial);
                    partial.clear();
                }
                if (!answer.empty())
                    Write(answer);
            }
        }
    }

    int m_fd;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::mutex m_writeLock;
    std::string m_bytes;
};

} // namespace bvtest
