#pragma once
// A manual- or auto-reset event with timed waits.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace bvplatform {

class CSyncEvent {
public:
    explicit CSyncEvent(bool manualReset = false, bool initialState = false)
        : m_manual(manualReset), m_signalled(initialState) {}

    CSyncEvent(const CSyncEvent&) = delete;
    CSyncEvent& operator=(const CSyncEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signalled = true;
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
        if (!m_manual)
            m_signalled = false;
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_manual;
    bool m_signalled;
};

} // namespace bvplatform
