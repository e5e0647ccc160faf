#pragma once
// Base of the program's own worker threads: a thread with its own command queue, a state guarded by
// a lock, periodic work (OnInterval) at a fixed interval counted from the end of the previous run,
// twenty numbered commands with one argument that any thread may post, start and stop with optional
// waits, and a last-resort Terminate.
//
// A command argument that points to heap data belongs to the handler once delivered. Commands that
// are not handled (posted while paused, or still queued when the thread ends) are handed to
// OnCommandDiscarded instead, so a subclass can free what they carry.
//
// Start, Stop, Terminate and WaitForEnd belong to the thread that controls the worker (the
// user-interface thread); posting, GetState and WaitForState may be called from any thread.
//
// A worker is never raced: its stop work (the commands handed back, OnStop) runs once, on the
// worker, and never while one of its callbacks still runs. A subclass whose callbacks touch its
// own members waits for the end of the worker (WaitForEnd) in its destructor, before they go.
#include <QString>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/WinTypes.h"

class CProcessThread {
public:
    enum State : int {
        StateIdle = 0,
        StateStopping = 1,
        StatePaused = 2,
        StateRunning = 3,
        StateStarting = 4,
    };

    // Codes carried in the first parameter of the thread's registered message.
    enum Code : unsigned {
        CodePause = 1025,
        CodeResume = 1026,
        CodeQuit = 1027,
        CodeCommand1 = 1028,   // commands 1 to 20: 1028 to 1047
        CodeCommand20 = 1047,
    };
    static constexpr int kCommandCount = 20;

    // 'name' names the thread's registered message ("WM_" + name); the interval is the period of
    // OnInterval in milliseconds.
    CProcessThread(const QString& name, DWORD intervalMs);
    // The thread must be stopped first; a thread still attached is asked to quit and joined.
    virtual ~CProcessThread();

    CProcessThread(const CProcessThread&) = delete;
    CProcessThread& operator=(const CProcessThread&) = delete;

    // Starts the worker. -1 unless idle or when the thread cannot be created. With waitMs 0: 0.
    // Otherwise 1 when the worker is running (OnStart done) within waitMs, 0 when not.
    virtual int Start(DWORD waitMs);

    // Asks the worker to quit. 1 at once when idle or already stopping. -1 when the request cannot be
    // posted (previous state kept). With waitMs 0: -1 (not confirmed); otherwise 1 when the worker
    // ended within waitMs, else -1.
    virtual int Stop(DWORD waitMs);

    // Last resort after an unconfirmed Stop: the worker is asked to quit at once, skipping what is
    // still queued, and given 100 ms. A worker busy in a callback is not abandoned and nothing of
    // its stop work is done here: it hands the queued commands to OnCommandDiscarded, calls OnStop
    // and becomes idle on its own thread as soon as the callback returns; until then the state
    // stays stopping (Start refuses, WaitForEnd waits for it). 0 (also without a thread).
    virtual int Terminate();

    // Waits until the worker has ended and joins it. True at once when there is no worker; false
    // when it still runs after timeoutMs (a negative time-out waits as long as it takes). Called
    // on the worker itself it does not wait: false while that worker runs.
    bool WaitForEnd(long timeoutMs);

    // Posts command n (1 to 20) with its argument: 0 when queued, -1 when it cannot be posted (no
    // worker, or it is ending); the caller then still owns the argument.
    int PostCommand(int n, LPARAM argument);
    // The same without waking the worker: the command waits, in order with every other message,
    // until the worker wakes for its period or for another message. For a stream of items the
    // worker only handles at its period; saves a wake-up of the worker per item.
    int PostCommandQuiet(int n, LPARAM argument);
    virtual int PostCommand1(LPARAM a) { return PostCommand(1, a); }
    virtual int PostCommand2(LPARAM a) { return PostCommand(2, a); }
    virtual int PostCommand3(LPARAM a) { return PostCommand(3, a); }
    virtual int PostCommand4(LPARAM a) { return PostCommand(4, a); }
    virtual int PostCommand5(LPARAM a) { return PostCommand(5, a); }
    virtual int PostCommand6(LPARAM a) { return PostCommand(6, a); }
    virtual int PostCommand7(LPARAM a) { return PostCommand(7, a); }
    virtual int PostCommand8(LPARAM a) { return PostCommand(8, a); }
    virtual int PostCommand9(LPARAM a) { return PostCommand(9, a); }
    virtual int PostCommand10(LPARAM a) { return PostCommand(10, a); }
    virtual int PostCommand11(LPARAM a) { return PostCommand(11, a); }
    virtual int PostCommand12(LPARAM a) { return PostCommand(12, a); }
    virtual int PostCommand13(LPARAM a) { return PostCommand(13, a); }
    virtual int PostCommand14(LPARAM a) { return PostCommand(14, a); }
    virtual int PostCommand15(LPARAM a) { return PostCommand(15, a); }
    virtual int PostCommand16(LPARAM a) { return PostCommand(16, a); }
    virtual int PostCommand17(LPARAM a) { return PostCommand(17, a); }
    virtual int PostCommand18(LPARAM a) { return PostCommand(18, a); }
    virtual int PostCommand19(LPARAM a) { return PostCommand(19, a); }
    virtual int PostCommand20(LPARAM a) { return PostCommand(20, a); }

    // Posts a message to the worker's queue, as PostThreadMessage does. Only messages with this
    // thread's message id are commands (pause 1025, resume 1026, quit 1027, commands 1028 to 1047
    // in wParam); others are taken from the queue and ignored. 0 when queued, -1 when not.
    int PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The registered message of this thread: the same id for the same name across the program.
    UINT GetMessageId() const { return m_messageId; }

    // 1 as soon as the state equals 'state', 0 when timeoutMs has passed (0 at once for a time-out
    // of 0 or less).
    int WaitForState(int state, long timeoutMs);

    int GetState() const;
    void SetState(int state);

    // Formats a progress text (printf style, at most 2047 characters). With flags 0x10 it goes to the
    // progress window as a line; otherwise it is dropped.
    void PostStatus(int flags, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The registered message id for a name, as RegisterWindowMessage gives it ("WM_" + name).
    static UINT RegisterMessage(const QString& messageName);

protected:
    // Periodic work on the worker thread while running; the argument is always 0.
    virtual void OnInterval(int argument);
    virtual void OnCommand1(LPARAM) {}
    virtual void OnCommand2(LPARAM) {}
    virtual void OnCommand3(LPARAM) {}
    virtual void OnCommand4(LPARAM) {}
    virtual void OnCommand5(LPARAM) {}
    virtual void OnCommand6(LPARAM) {}
    virtual void OnCommand7(LPARAM) {}
    virtual void OnCommand8(LPARAM) {}
    virtual void OnCommand9(LPARAM) {}
    virtual void OnCommand10(LPARAM) {}
    virtual void OnCommand11(LPARAM) {}
    virtual void OnCommand12(LPARAM) {}
    virtual void OnCommand13(LPARAM) {}
    virtual void OnCommand14(LPARAM) {}
    virtual void OnCommand15(LPARAM) {}
    virtual void OnCommand16(LPARAM) {}
    virtual void OnCommand17(LPARAM) {}
    virtual void OnCommand18(LPARAM) {}
    virtual void OnCommand19(LPARAM) {}
    virtual void OnCommand20(LPARAM) {}
    // Called on the worker when it starts, before the state becomes running.
    virtual void OnStart();
    // Called once when the thread ends, on the worker (after Stop or Terminate).
    virtual void OnStop();
    // A command n (1 to 20) that will never be handled: posted while paused, or still queued when
    // the thread ended. A subclass whose commands carry heap data frees it here. Nothing in the base.
    virtual void OnCommandDiscarded(int n, LPARAM argument);

private:
    struct Shared;
    void Run(std::shared_ptr<Shared> shared, std::uint64_t generation, DWORD interval);
    // The end of a run on the worker: what is still queued goes to OnCommandDiscarded, OnStop
    // unless it ran already, and the state becomes idle (unless a newer run has started). Called
    // with the lock held; returns without it.
    void FinishRun(std::unique_lock<std::mutex>& lock, std::uint64_t generation);
    void Dispatch(int n, LPARAM argument);
    void JoinFinishedWorker();

    std::thread m_thread;
    std::thread::id m_threadId;
    std::thread::id m_creatorThreadId;
    UINT m_messageId;
    DWORD m_interval;
    std::shared_ptr<Shared> m_shared;   // state, queue and lock; shared with the worker
};
