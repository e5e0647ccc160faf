#pragma once
// A manual- or auto-reset event with timed waits. Code that waits in poll() on descriptors
// (device links) can wait on the event as well through Descriptor().
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace bvplatform {

class CSyncEvent {
public:
    explicit CSyncEvent(bool manualReset = false, bool initialState = false)
        : m_manual(manualReset), m_signalled(initialState) {}

    ~CSyncEvent()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    CSyncEvent(const CSyncEvent&) = delete;
    CSyncEvent& operator=(const CSyncEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = true;
            Signal();
        }
        if (m_manual)
            m_cv.notify_all();
        else
            m_cv.notify_one();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = false;
        Drain();
    }

    // A descriptor that poll() reports readable exactly while the event is set; -1 when none
    // could be made. Made on first use, owned by the event. Waiting on it never clears the event.
    int Descriptor()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0) {
            m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            if (m_signalled)
                Signal();
        }
        return m_fd;
    }

    bool IsSet() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_signalled;
    }

    // Waits until set or until the time-out (milliseconds; negative waits forever).
    // Returns true when the event was set. An auto-reset event is cleared by a successful wait.
    bool Wait(long timeoutMs = -1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (timeoutMs < 0) {
            m_cv.wait(lock, [this] { return m_signalled; });
        } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; })) {
            return false;
        }
        if (!m_manual) {
            m_signalled = false;
            Drain();
        }
        return true;
    }

private:
    // Called under m_mutex: the descriptor holds a count while the event is set.
    void Signal()
    {
        if (m_fd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
        }
    }
    void Drain()
    {
        if (m_fd >= 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_fd, &count, sizeof count);
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_manual;
    bool m_signalled;
    int m_fd = -1;
};

} // namespace bvplatform
