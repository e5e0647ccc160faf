/*
 * Runs a worker thread that takes numbered commands from a queue and calls OnInterval when its
 * deadline comes. Start launches Run with a new generation number; the posting methods fill the
 * queue, and Run hands each command to Dispatch or, while paused, to OnCommandDiscarded. Stop
 * queues a quit message behind the waiting commands, whereas Terminate sets a flag that is seen
 * before the next message. Both ways end in FinishRun, which discards what is left, calls OnStop
 * and sets the idle state. The state, queue and flags live in Shared under one mutex, which is
 * released around the callbacks.
 */
#include "foundation/ProcessThread.h"

#include <QHash>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "foundation/AppServices.h"

namespace {

struct ThreadMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Gives 1 to 20 for a command code and 0 for any other, so 0 can serve as "not a command" in Run
// and FinishRun.
int CommandNumber(WPARAM code)
{
    if (code >= CProcessThread::CodeCommand1 && code <= CProcessThread::CodeCommand20)
        return static_cast<int>(code - CProcessThread::CodeCommand1) + 1;
    return 0;
}

} // namespace

// Everything the worker and the other threads share. The worker keeps its own reference, so a
// worker that was started from its own ending run (and detached) can still look here.
struct CProcessThread::Shared {
    std::mutex lock;                     // the critical section guarding the state
    std::condition_variable queueCv;     // the worker waits here for messages or its deadline
    std::condition_variable stateCv;     // WaitForState, Terminate and WaitForEnd wait here
    std::deque<ThreadMessage> queue;
    int state = StateIdle;
    std::uint64_t generation = 0;        // run of the attached worker
    // The highest run whose worker has left. WaitForEnd compares it with generation, as the idle
    // state alone comes a little before the worker's last access to Shared.
    std::uint64_t finishedGeneration = 0;
    bool accepting = false;              // the attached worker takes messages
    bool terminated = false;             // Terminate: the worker ends after its current callback
    bool stopClaimed = false;            // OnStop of this run has been called (or is running)
};

// Equal names get the same number for the life of the process, and new names count up from 0xC000.
// Names that agree in their first 255 characters share a number.
UINT CProcessThread::RegisterMessage(const QString& messageName)
{
    static std::mutex s_lock;
    static QHash<QString, UINT> s_ids;
    static UINT s_next = 0xC000;
    const QString key = messageName.left(255);
    std::lock_guard<std::mutex> guard(s_lock);
    auto it = s_ids.constFind(key);
    if (it != s_ids.constEnd())
        return it.value();
    const UINT id = s_next++;
    s_ids.insert(key, id);
    return id;
}

CProcessThread::CProcessThread(const QString& name, DWORD intervalMs)
    : m_creatorThreadId(std::this_thread::get_id()),
      m_messageId(RegisterMessage(QStringLiteral("WM_") + name)),
      m_interval(intervalMs),
      m_shared(std::make_shared<Shared>())
{
}

CProcessThread::~CProcessThread()
{
    if (!m_thread.joinable())
        return;
    // A thread cannot join itself, so a destructor running on the worker has to let it go.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
        return;
    }
    // The derived part is already destroyed here, so callbacks made from now on reach the empty
    // base versions. A derived class that needs its own OnStop must end the worker before this
    // point.
    Stop(0);
    m_thread.join();
}

int CProcessThread::GetState() const
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->state;
}

void CProcessThread::SetState(int state)
{
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->state = state;
    }
    m_shared->stateCv.notify_all();
}

// Returns 1 when the state is seen and 0 on timeout, or at once for a timeout of 0 or less. A
// state that comes and goes before the waiter wakes is missed.
int CProcessThread::WaitForState(int state, long timeoutMs)
{
    if (timeoutMs <= 0)
        return 0;
    std::unique_lock<std::mutex> lock(m_shared->lock);
    const bool reached = m_shared->stateCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                    [&] { return m_shared->state == state; });
    return reached ? 1 : 0;
}

void CProcessThread::JoinFinishedWorker()
{
    // Only after the worker has set the idle state: it returns right after that.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

// Returns -1 when a run is still active or no thread can be created, and 0 when no wait was asked
// for. Otherwise it returns the result of WaitForState, so 0 can also mean that the worker has not
// reached the running state in time.
int CProcessThread::Start(DWORD waitMs)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_shared->state != StateIdle)
            return -1;
    }
    // The join is done without the lock, because the leaving worker still needs it in FinishMark;
    // holding it here would block both threads.
    JoinFinishedWorker();
    if (m_thread.joinable())
        m_thread.detach();   // started from its own ending worker: it is on its way out
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->state = StateStarting;
        // The new number makes a detached older worker see itself as abandoned. Messages are
        // accepted from here on, so commands posted before or during OnStart wait in the queue.
        generation = ++m_shared->generation;
        m_shared->accepting = true;
        m_shared->terminated = false;
        m_shared->stopClaimed = false;
        m_shared->queue.clear();
    }
    try {
        m_thread = std::thread(&CProcessThread::Run, this, m_shared, generation, m_interval);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->accepting = false;
        m_shared->finishedGeneration = generation;
        m_shared->state = StateIdle;
        return -1;
    }
    m_threadId = m_thread.get_id();
    if (waitMs == 0)
        return 0;
    return WaitForState(StateRunning, static_cast<long>(waitMs));
}

// Returns 1 when the worker is idle or already stopping, even if it has not ended yet. A wait of 0
// gives -1 although the quit message has been queued.
int CProcessThread::Stop(DWORD waitMs)
{
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_shared->state == StateIdle || m_shared->state == StateStopping)
            return 1;
        if (!m_shared->accepting)
            return -1;
        // The stopping state takes effect at once and ends the OnInterval calls, but commands
        // queued before the quit message are still dispatched. Those posted after it go to
        // OnCommandDiscarded.
        m_shared->state = StateStopping;
        m_shared->queue.push_back({m_messageId, CodeQuit, 0});
    }
    m_shared->queueCv.notify_one();
    m_shared->stateCv.notify_all();
    if (waitMs == 0)
        return -1;
    if (WaitForState(StateIdle, static_cast<long>(waitMs)) != 1)
        return -1;
    JoinFinishedWorker();
    return 1;
}

int CProcessThread::Terminate()
{
    if (!m_thread.joinable())
        return 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        generation = m_shared->generation;
        // A run that has already finished keeps its idle state; marking it as stopping would leave
        // it so, with no worker to change it back.
        if (m_shared->finishedGeneration < generation) {
            m_shared->state = StateStopping;
            m_shared->accepting = false;
            m_shared->terminated = true;
        }
    }
    m_shared->queueCv.notify_all();
    m_shared->stateCv.notify_all();

    // A worker that is waiting for messages ends at once. One that is busy in a callback gets
    // 100 ms and is then left to end by itself: nothing kills it (it may hold a lock), and nothing
    // of its stop work is done here while its callback may still touch the same data (a flush
    // run twice writes every block twice and frees it twice). It does that work itself.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();   // called from a callback of the worker: it ends when that returns
        return 0;
    }
    // The result is not passed on. If the worker is still busy, the thread stays joinable and a
    // later WaitForEnd or the destructor joins it.
    WaitForEnd(100);
    return 0;
}

// A negative timeout waits without limit. The answer is true when the thread has been joined or
// there is none, and false on timeout or when the worker asks about itself.
bool CProcessThread::WaitForEnd(long timeoutMs)
{
    if (!m_thread.joinable())
        return true;
    if (m_thread.get_id() == std::this_thread::get_id())
        return false;
    {
        std::unique_lock<std::mutex> lock(m_shared->lock);
        const std::uint64_t generation = m_shared->generation;
        auto ended = [&] { return m_shared->finishedGeneration >= generation; };
        if (timeoutMs < 0)
            m_shared->stateCv.wait(lock, ended);
        else if (!m_shared->stateCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended))
            return false;
    }
    m_thread.join();
    return true;
}

int CProcessThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (!m_shared->accepting)
            return -1;
        m_shared->queue.push_back({message, wParam, lParam});
    }
    m_shared->queueCv.notify_one();
    return 0;
}

int CProcessThread::PostCommand(int n, LPARAM argument)
{
    if (n < 1 || n > kCommandCount)
        return -1;
    // The command codes must follow CodeQuit directly, so that CommandNumber turns CodeQuit + n
    // back into n.
    return PostThreadMessage(m_messageId, CodeQuit + static_cast<WPARAM>(n), argument);
}

int CProcessThread::PostCommandQuiet(int n, LPARAM argument)
{
    if (n < 1 || n > kCommandCount)
        return -1;
    // Unlike PostCommand this does not wake the worker: an idle one finds the command at its next
    // wake-up, at the latest when the interval's deadline comes.
    std::lock_guard<std::mutex> guard(m_shared->lock);
    if (!m_shared->accepting)
        return -1;
    m_shared->queue.push_back({m_messageId, CodeQuit + static_cast<WPARAM>(n), argument});
    return 0;
}

void CProcessThread::Run(std::shared_ptr<Shared> shared, std::uint64_t generation, DWORD interval)
{
    using Clock = std::chrono::steady_clock;

    // Marks this run as finished when the worker leaves, whatever the way out.
    struct FinishMark {
        Shared& s;
        std::uint64_t g;
        ~FinishMark()
        {
            {
                std::lock_guard<std::mutex> guard(s.lock);
                // The number only grows: if run 1 was detached and ends after run 2, the value
                // stays 2.
                if (s.finishedGeneration < g)
                    s.finishedGeneration = g;
            }
            s.stateCv.notify_all();
        }
    } finishMark{*shared, generation};

    // A run replaced by a newer one (started from this worker's own end) touches nothing more.
    auto abandoned = [&] { return shared->generation != generation; };

    {
        std::lock_guard<std::mutex> guard(shared->lock);
        if (abandoned())
            return;
    }
    OnStart();
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        if (abandoned())
            return;
        // A Stop or Terminate during OnStart has already set the stopping state, which must not be
        // overwritten.
        if (shared->state == StateStarting)
            shared->state = StateRunning;
    }
    shared->stateCv.notify_all();

    const UINT messageId = m_messageId;
    for (;;) {
        // The deadline is fixed once per round, so commands do not push it back. With an interval
        // of 100 ms, a command that runs from 20 to 50 ms leaves OnInterval due at 100. Waiting
        // messages go first, though: one that runs until 170 delays it to then, and a queue that
        // stays filled delays it further.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(interval);
        for (;;) {
            std::unique_lock<std::mutex> lock(shared->lock);
            if (abandoned())
                return;
            // Terminate may have come while a callback ran without the lock; checking before the
            // queue skips the commands still waiting.
            if (shared->terminated) {
                FinishRun(lock, generation);
                return;
            }
            if (shared->queue.empty())
                shared->queueCv.wait_until(lock, deadline,
                                           [&] { return !shared->queue.empty() || shared->terminated || abandoned(); });
            if (abandoned())
                return;
            if (shared->terminated) {
                FinishRun(lock, generation);
                return;
            }
            if (shared->queue.empty())
                break;   // the deadline has come
            const ThreadMessage msg = shared->queue.front();
            shared->queue.pop_front();
            if (msg.message != messageId)
                continue;   // not ours: taken from the queue and ignored

            if (msg.wParam == CodeQuit) {
                FinishRun(lock, generation);
                return;
            }
            if (msg.wParam == CodePause || msg.wParam == CodeResume) {
                // Pause acts only on a running worker and resume only on a paused one, so neither
                // can undo the stopping state.
                if (msg.wParam == CodePause && shared->state == StateRunning)
                    shared->state = StatePaused;
                else if (msg.wParam == CodeResume && shared->state == StatePaused)
                    shared->state = StateRunning;
                lock.unlock();
                shared->stateCv.notify_all();
                continue;
            }
            const int n = CommandNumber(msg.wParam);
            if (!n)
                continue;
            // The state is read before unlocking. The callback then runs without the lock, so it
            // can post commands or read the state without blocking itself.
            const bool paused = shared->state == StatePaused;
            lock.unlock();
            if (paused)
                OnCommandDiscarded(n, msg.lParam);
            else
                Dispatch(n, msg.lParam);
        }
        bool running = false;
        {
            // The lock was released when the inner loop ended, so the flags are checked again
            // before OnInterval. A paused or stopping worker skips the call and starts a new
            // round.
            std::unique_lock<std::mutex> lock(shared->lock);
            if (abandoned())
                return;
            if (shared->terminated) {
                FinishRun(lock, generation);
                return;
            }
            running = shared->state == StateRunning;
        }
        if (running)
            OnInterval(0);
    }
}

// Must be called with the lock held and returns with it released.
void CProcessThread::FinishRun(std::unique_lock<std::mutex>& lock, std::uint64_t generation)
{
    // This local reference lets the code after OnStop work on Shared without touching a member of
    // the object.
    const std::shared_ptr<Shared> shared = m_shared;
    shared->accepting = false;
    std::deque<ThreadMessage> left;
    // With accepting already false, nothing can join the queue after the swap, so each command
    // still waiting is reported once to OnCommandDiscarded with its argument.
    left.swap(shared->queue);
    const bool claimed = shared->stopClaimed;
    // Claimed under the lock, so OnStop is called at most once per run.
    shared->stopClaimed = true;
    lock.unlock();
    for (const ThreadMessage& rest : left) {
        const int n = rest.message == m_messageId ? CommandNumber(rest.wParam) : 0;
        if (n)
            OnCommandDiscarded(n, rest.lParam);
    }
    if (!claimed)
        OnStop();
    lock.lock();
    // Idle is set only after OnStop has returned, so whoever waits for it finds the stop work
    // done. A newer run keeps its own state.
    if (shared->generation == generation)
        shared->state = StateIdle;
    lock.unlock();
    shared->stateCv.notify_all();
}

void CProcessThread::Dispatch(int n, LPARAM a)
{
    switch (n) {
    case 1: OnCommand1(a); break;
    case 2: OnCommand2(a); break;
    case 3: OnCommand3(a); break;
    case 4: OnCommand4(a); break;
    case 5: OnCommand5(a); break;
    case 6: OnCommand6(a); break;
    case 7: OnCommand7(a); break;
    case 8: OnCommand8(a); break;
    case 9: OnCommand9(a); break;
    case 10: OnCommand10(a); break;
    case 11: OnCommand11(a); break;
    case 12: OnCommand12(a); break;
    case 13: OnCommand13(a); break;
    case 14: OnCommand14(a); break;
    case 15: OnCommand15(a); break;
    case 16: OnCommand16(a); break;
    case 17: OnCommand17(a); break;
    case 18: OnCommand18(a); break;
    case 19: OnCommand19(a); break;
    case 20: OnCommand20(a); break;
    default: break;
    }
}

void CProcessThread::OnInterval(int) {}
void CProcessThread::OnStart() {}
void CProcessThread::OnStop() {}
void CProcessThread::OnCommandDiscarded(int, LPARAM) {}

// Does nothing unless bit 0x10 is set in flags. The formatted text is read as UTF-8 and is cut to
// 2047 bytes when longer.
void CProcessThread::PostStatus(int flags, const char* format, ...)
{
    if (!(flags & 0x10) || !format)
        return;
    char text[2048];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return;
    AppServices().PostProgressLine(QString::fromUtf8(text));
}
