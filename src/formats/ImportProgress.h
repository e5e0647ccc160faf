#pragma once
// What a reader is given to report how far it got and to learn that the user cancelled.
#include <atomic>
#include <functional>

class CImportProgress {
public:
    // fraction 0..1 of the current file; returns false when the run is to stop.
    using Callback = std::function<bool(double fraction)>;

    CImportProgress() = default;
    CImportProgress(Callback callback, const std::atomic<bool>* cancel) : m_callback(std::move(callback)), m_cancel(cancel) {}

    // False once the run is cancelled (by the flag or by the callback).
    bool Report(double fraction)
    {
        if (m_stopped || (m_cancel && m_cancel->load(std::memory_order_relaxed)))
            return !(m_stopped = true);
        if (m_callback && !m_callback(fraction))
            m_stopped = true;
        return !m_stopped;
    }
    bool Cancelled() const { return m_stopped || (m_cancel && m_cancel->load(std::memory_order_relaxed)); }

private:
    Callback m_callback;
    const std::atomic<bool>* m_cancel = nullptr;
    bool m_stopped = false;
};
