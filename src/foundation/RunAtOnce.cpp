#include "foundation/RunAtOnce.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace {

// Helper threads kept from one run of parts to the next (a frame runs a dozen): started when first
// wanted, then waiting for the next run. One run at a time; a run asked for meanwhile (from
// within a part, or from another thread) starts threads of its own.
class CPartThreads {
public:
    static CPartThreads& Get()
    {
        static CPartThreads threads;
        return threads;
    }
    ~CPartThreads()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    // Runs take on the calling thread and on up to helpers kept threads; false (nothing run)
    // when the threads are in use.
    bool Run(int helpers, const std::function<void()>& take)
    {
        bool idle = false;
        if (!m_busy.compare_exchange_strong(idle, true))
            return false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            while (static_cast<int>(m_threads.size()) < helpers) {
                try {
                    const std::size_t index = m_threads.size();
                    m_threads.emplace_back([this, index] { Serve(index); });
                } catch (const std::system_error&) {
                    break;
                }
            }
            m_task = &take;
            m_wanted = std::min<std::size_t>(static_cast<std::size_t>(helpers), m_threads.size());
            m_pending = m_wanted;
            ++m_generation;
        }
        m_wake.notify_all();
        take();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, [this] { return m_pending == 0; });
            m_task = nullptr;
        }
        m_busy = false;
        return true;
    }

private:
    CPartThreads() = default;
    void Serve(std::size_t index)
    {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            if (index >= m_wanted)
                continue;
            const std::function<void()>* task = m_task;
            lock.unlock();
            (*task)();
            lock.lock();
            if (--m_pending == 0)
                m_done.notify_one();
        }
    }
    std::atomic<bool> m_busy{false};
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    const std::function<void()>* m_task = nullptr;
    std::size_t m_wanted = 0, m_pending = 0;
    std::uint64_t m_generation = 0;
    bool m_stop = false;
};

} // namespace

bool bvthreads::RunOnKeptThreads(int helpers, const std::function<void()>& take)
{
    return CPartThreads::Get().Run(helpers, take);
}
