#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/AppServices.h"
#include "platform/Clock.h"
#include "foundation/ProcessThread.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "platform/SyncEvent.h"

namespace {

// A worker that records what the base calls on it.
class CRecordingThread : public CProcessThread {
public:
    explicit CRecordingThread(DWORD interval, unsigned workMs = 0)
        : CProcessThread(QStringLiteral("RecordingThread"), interval), m_workMs(workMs) {}
    ~CRecordingThread() override { Stop(2000); }

    struct Call { int n; LPARAM argument; };

    std::vector<Call> Commands() const { std::lock_guard<std::mutex> g(m_lock); return m_commands; }
    std::vector<Call> Discarded() const { std::lock_guard<std::mutex> g(m_lock); return m_discarded; }
    std::vector<std::uint64_t> IntervalStarts() const { std::lock_guard<std::mutex> g(m_lock); return m_intervals; }
    bool WaitForCommands(size_t count, long ms) const
    {
        return bvtest::PumpUntil([this, count] { return Commands().size() >= count; }, static_cast<unsigned>(ms));
    }

    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> intervalsDone{0};
    std::atomic<bool> stoppedOnCaller{false};
    std::thread::id caller = std::this_thread::get_id();
    bvplatform::CSyncEvent blockCommand1{true, true};    // set: command 1 does not block
    bvplatform::CSyncEvent blockInterval{true, true};    // set: OnInterval does not block
    bvplatform::CSyncEvent inCommand1{true, false};
    bvplatform::CSyncEvent inInterval{true, false};

protected:
    void OnStart() override
    {
        bvplatform::SleepMilliseconds(50);   // Start(wait) must report running only after this
        ++starts;
    }
    void OnStop() override
    {
        stoppedOnCaller = std::this_thread::get_id() == caller;
        ++stops;
    }
    void OnInterval(int argument) override
    {
        EXPECT_EQ(argument, 0);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_intervals.push_back(bvplatform::TickCount64());
        }
        inInterval.Set();
        blockInterval.Wait();
        if (m_workMs)
            bvplatform::SleepMilliseconds(m_workMs);
        ++intervalsDone;
    }
    void OnCommand1(LPARAM a) override { inCommand1.Set(); blockCommand1.Wait(); Record(1, a); }
    void OnCommand2(LPARAM a) override { Record(2, a); }
    void OnCommand3(LPARAM a) override { Record(3, a); }
    void OnCommand4(LPARAM a) override { Record(4, a); }
    void OnCommand5(LPARAM a) override { Record(5, a); }
    void OnCommand6(LPARAM a) override { Record(6, a); }
    void OnCommand7(LPARAM a) override { Record(7, a); }
    void OnCommand8(LPARAM a) override { Record(8, a); }
    void OnCommand9(LPARAM a) override { Record(9, a); }
    void OnCommand10(LPARAM a) override { Record(10, a); }
    void OnCommand11(LPARAM a) override { Record(11, a); }
    void OnCommand12(LPARAM a) override { Record(12, a); }
    void OnCommand13(LPARAM a) override { Record(13, a); }
    void OnCommand14(LPARAM a) override { Record(14, a); }
    void OnCommand15(LPARAM a) override { Record(15, a); }
    void OnCommand16(LPARAM a) override { Record(16, a); }
    void OnCommand17(LPARAM a) override { Record(17, a); }
    void OnCommand18(LPARAM a) override { Record(18, a); }
    void OnCommand19(LPARAM a) override { Record(19, a); }
    void OnCommand20(LPARAM a) override { Record(20, a); }
    void OnCommandDiscarded(int n, LPARAM a) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_discarded.push_back({n, a});
    }

private:
    void Record(int n, LPARAM a)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_commands.push_back({n, a});
    }

    unsigned m_workMs;
    mutable std::mutex m_lock;
    std::vector<Call> m_commands;
    std::vector<Call> m_discarded;
    std::vector<std::uint64_t> m_intervals;
};

} // namespace

TEST(ProcessThread, StartAndStopResults)
{
    CRecordingThread t(1000);
    EXPECT_EQ(t.GetState(), CProcessThread::StateIdle);
    EXPECT_EQ(t.Stop(2000), 1);   // idle: nothing to stop
    EXPECT_EQ(t.Terminate(), 0);

    ASSERT_EQ(t.Start(2000), 1);
    EXPECT_EQ(t.starts, 1);       // OnStart has run when Start reports running
    EXPECT_EQ(t.GetState(), CProcessThread::StateRunning);
    EXPECT_EQ(t.Start(2000), -1);
    EXPECT_EQ(t.starts, 1);

    EXPECT_EQ(t.Stop(2000), 1);
    EXPECT_EQ(t.GetState(), CProcessThread::StateIdle);
    EXPECT_EQ(t.stops, 1);
    EXPECT_FALSE(t.stoppedOnCaller);   // a normal stop runs OnStop on the worker
    EXPECT_EQ(t.PostCommand2(1), -1);  // nobody to take it

    // Without waiting: the start is not confirmed, the stop not either, yet both happen.
    EXPECT_EQ(t.Start(0), 0);
    const int state = t.GetState();
    EXPECT_TRUE(state == CProcessThread::StateStarting || state == CProcessThread::StateRunning) << state;
    EXPECT_EQ(t.WaitForState(CProcessThread::StateRunning, 5000), 1);
    EXPECT_EQ(t.Stop(0), -1);
    EXPECT_EQ(t.Stop(0), 1);   // already stopping
    EXPECT_EQ(t.WaitForState(CProcessThread::StateIdle, 5000), 1);
    EXPECT_EQ(t.stops, 2);
    EXPECT_EQ(t.WaitForState(CProcessThread::StateIdle, 0), 0);
}

TEST(ProcessThread, CommandsPauseAndForeignMessages)
{
    CRecordingThread t(10000);
    ASSERT_EQ(t.Start(2000), 1);

    // Every command reaches its own handler with its argument, in order.
    int (CProcessThread::*posts[])(LPARAM) = {
        &CProcessThread::PostCommand1,  &CProcessThread::PostCommand2,  &CProcessThread::PostCommand3,
        &CProcessThread::PostCommand4,  &CProcessThread::PostCommand5,  &CProcessThread::PostCommand6,
        &CProcessThread::PostCommand7,  &CProcessThread::PostCommand8,  &CProcessThread::PostCommand9,
        &CProcessThread::PostCommand10, &CProcessThread::PostCommand11, &CProcessThread::PostCommand12,
        &CProcessThread::PostCommand13, &CProcessThread::PostCommand14, &CProcessThread::PostCommand15,
        &CProcessThread::PostCommand16, &CProcessThread::PostCommand17, &CProcessThread::PostCommand18,
        &CProcessThread::PostCommand19, &CProcessThread::PostCommand20,
    };
    for (int n = 1; n <= 20; ++n)
        ASSERT_EQ((t.*posts[n - 1])(n * 100 + 7), 0);
    EXPECT_EQ(t.PostCommand(21, 0), -1);
    ASSERT_TRUE(t.WaitForCommands(20, 5000));
    auto commands = t.Commands();
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(commands[n - 1].n, n);
        EXPECT_EQ(commands[n - 1].argument, n * 100 + 7);
    }

    // A foreign message whose first parameter is the quit code does not stop the thread.
    const UINT foreign = CProcessThread::RegisterMessage(QStringLiteral("WM_SomethingElse"));
    ASSERT_NE(foreign, t.GetMessageId());
    EXPECT_EQ(CProcessThread::RegisterMessage(QStringLiteral("WM_RecordingThread")), t.GetMessageId());
    ASSERT_EQ(t.PostThreadMessage(foreign, CProcessThread::CodeQuit, 0), 0);
    ASSERT_EQ(t.PostCommand2(1), 0);
    ASSERT_TRUE(t.WaitForCommands(21, 5000));
    EXPECT_EQ(t.GetState(), CProcessThread::StateRunning);

    // While paused a command is never handled, not even after resuming; its heap argument is
    // handed back so it can be freed.
    ASSERT_EQ(t.PostThreadMessage(t.GetMessageId(), CProcessThread::CodePause, 0), 0);
    ASSERT_EQ(t.WaitForState(CProcessThread::StatePaused, 5000), 1);
    auto* payload = new int(42);
    ASSERT_EQ(t.PostCommand3(reinterpret_cast<LPARAM>(payload)), 0);
    ASSERT_EQ(t.PostThreadMessage(t.GetMessageId(), CProcessThread::CodeResume, 0), 0);
    ASSERT_EQ(t.WaitForState(CProcessThread::StateRunning, 5000), 1);
    ASSERT_EQ(t.PostCommand4(4), 0);
    ASSERT_TRUE(t.WaitForCommands(22, 5000));
    commands = t.Commands();
    EXPECT_EQ(commands.back().n, 4);
    for (const auto& c : commands)
        EXPECT_NE(c.argument, reinterpret_cast<LPARAM>(payload));
    const auto discarded = t.Discarded();
    ASSERT_EQ(discarded.size(), 1u);
    EXPECT_EQ(discarded[0].n, 3);
    EXPECT_EQ(discarded[0].argument, reinterpret_cast<LPARAM>(payload));
    delete reinterpret_cast<int*>(discarded[0].argument);

    EXPECT_EQ(t.Stop(2000), 1);
}

TEST(ProcessThread, CommandsQueuedBehindQuitAreHandedBack)
{
    CRecordingThread t(10000);
    ASSERT_EQ(t.Start(2000), 1);
    t.blockCommand1.Reset();
    ASSERT_EQ(t.PostCommand1(1), 0);
    ASSERT_TRUE(t.inCommand1.Wait(5000));
    // The worker is busy: the quit request and a command after it wait in the queue.
    EXPECT_EQ(t.Stop(0), -1);
    EXPECT_EQ(t.GetState(), CProcessThread::StateStopping);
    ASSERT_EQ(t.PostCommand5(55), 0);
    t.blockCommand1.Set();
    ASSERT_EQ(t.WaitForState(CProcessThread::StateIdle, 5000), 1);
    EXPECT_EQ(t.Commands().size(), 1u);
    const auto discarded = t.Discarded();
    ASSERT_EQ(discarded.size(), 1u);
    EXPECT_EQ(discarded[0].n, 5);
    EXPECT_EQ(discarded[0].argument, 55);
    EXPECT_EQ(t.stops, 1);
}

TEST(ProcessThread, PeriodIsIntervalPlusWorkAndPauseSkipsIt)
{
    CRecordingThread t(250, 100);
    ASSERT_EQ(t.Start(2000), 1);
    ASSERT_TRUE(bvtest::PumpUntil([&t] { return t.IntervalStarts().size() >= 4; }, 10000));
    ASSERT_EQ(t.Stop(2000), 1);
    const auto starts = t.IntervalStarts();
    ASSERT_GE(starts.size(), 4u);
    for (size_t i = 1; i < starts.size(); ++i) {
        const auto gap = starts[i] - starts[i - 1];
        EXPECT_GE(gap, 348u) << "the next period must count from the end of the work";
        EXPECT_LT(gap, 3000u);
    }

    // Paused: no periodic work at all.
    CRecordingThread fast(5);
    ASSERT_EQ(fast.Start(2000), 1);
    ASSERT_EQ(fast.PostThreadMessage(fast.GetMessageId(), CProcessThread::CodePause, 0), 0);
    ASSERT_EQ(fast.WaitForState(CProcessThread::StatePaused, 5000), 1);
    const size_t before = fast.IntervalStarts().size();
    bvplatform::SleepMilliseconds(100); // paused: no interval in 100 ms (twenty of its 5 ms periods)
    EXPECT_EQ(fast.IntervalStarts().size(), before);
    EXPECT_EQ(fast.Stop(2000), 1);
}

// Terminate on a worker busy in a callback does none of its stop work on the calling thread: the
// worker, once its callback returns, hands back what is queued, calls OnStop once and becomes idle.
TEST(ProcessThread, TerminateLeavesTheStopWorkToABusyWorker)
{
    CRecordingThread t(5);
    t.blockInterval.Reset();
    ASSERT_EQ(t.Start(2000), 1);
    ASSERT_TRUE(t.inInterval.Wait(5000));
    // Stuck in its periodic work: the stop is not confirmed.
    EXPECT_EQ(t.Stop(200), -1);
    ASSERT_EQ(t.PostCommand6(66), 0);
    EXPECT_EQ(t.Terminate(), 0);
    EXPECT_EQ(t.GetState(), CProcessThread::StateStopping);
    EXPECT_EQ(t.stops, 0);
    EXPECT_TRUE(t.Discarded().empty());
    EXPECT_EQ(t.PostCommand6(1), -1);
    EXPECT_EQ(t.Start(2000), -1);   // still ending
    EXPECT_FALSE(t.WaitForEnd(0));

    // The worker comes back from its work and ends: its stop work on its own thread, once.
    const size_t intervals = t.IntervalStarts().size();
    t.blockInterval.Set();
    ASSERT_TRUE(t.WaitForEnd(10000));
    EXPECT_EQ(t.GetState(), CProcessThread::StateIdle);
    EXPECT_EQ(t.intervalsDone, 1);
    EXPECT_EQ(t.IntervalStarts().size(), intervals);
    EXPECT_EQ(t.stops, 1);
    EXPECT_FALSE(t.stoppedOnCaller);
    const auto discarded = t.Discarded();
    ASSERT_EQ(discarded.size(), 1u);
    EXPECT_EQ(discarded[0].n, 6);
    EXPECT_EQ(discarded[0].argument, 66);
    EXPECT_TRUE(t.Commands().empty());

    // A worker waiting for messages ends at once, its stop work done on it as well.
    ASSERT_EQ(t.Start(2000), 1);
    EXPECT_EQ(t.Terminate(), 0);
    ASSERT_TRUE(t.WaitForEnd(10000));
    EXPECT_EQ(t.GetState(), CProcessThread::StateIdle);
    EXPECT_EQ(t.stops, 2);
    EXPECT_FALSE(t.stoppedOnCaller);

    // The object can run a new worker afterwards.
    ASSERT_EQ(t.Start(2000), 1);
    EXPECT_EQ(t.Stop(2000), 1);
    EXPECT_EQ(t.stops, 3);
}

TEST(ProcessThread, PostStatusReachesTheProgressWindowOnlyWithFlag)
{
    bvtest::CLogCapture capture;
    CRecordingThread t(1000);
    t.PostStatus(0x10, "Processing %s: %d of %d", "line 7", 3, 9);
    t.PostStatus(0x01, "not for the window");
    t.PostStatus(0x10, "%s", QByteArray(3000, 'x').constData());
    SetAppServices(nullptr);
    const QStringList lines = capture.ProgressLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Processing line 7: 3 of 9"));
    EXPECT_EQ(lines[1].size(), 2047);
}
