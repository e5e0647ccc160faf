#pragma once
// The stop signals of the program: SIGTERM (a shutdown, a service stop), SIGHUP (the terminal
// went) and SIGINT (Ctrl+C). The first one starts an orderly stop on the user-interface thread;
// what comes with it is part of that stop and never cuts it short: a closed terminal sends two
// SIGHUPs (one from the shell, one from the kernel), a service manager may send SIGHUP right
// after SIGTERM, a person may press Ctrl+C twice. Only a deliberate repeat - SIGINT or SIGTERM
// once the orderly stop has run for longer than kGraceMs - ends the program at once, and the log
// then says what was not saved.
//
// The signal handler only writes the signal's number into a pipe; a watcher thread reads it and
// decides, so the decision and its log line never depend on the user-interface thread, which
// may be held up by the very stop that is under way.
//
// The orderly stop names each of its steps (SetStep); a step that takes longer than kSlowStepMs
// is logged by the watcher once, with what it waits for, so a stop that seems to hang says why.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class CStopSignals {
public:
    enum class EAction { Begin, Ignore, EndAtOnce };
    // How long after the first signal a further SIGINT or SIGTERM still belongs to it.
    static constexpr int kGraceMs = 3000;
    // How long a step of the orderly stop may take before the log says what it waits for.
    static constexpr int kSlowStepMs = 3000;

    // What a signal does: the first one begins the orderly stop; while one is under way SIGHUP
    // is always part of it, SIGINT and SIGTERM within kGraceMs too, later ones end at once.
    static EAction Decide(int signal, bool stopUnderWay, long long msSinceBegin);

    // Routes SIGTERM, SIGHUP and SIGINT (the last two not when the program was started with them
    // ignored: nohup, a background job) to the watcher. Called in main before the application
    // object exists, so that no stop signal of a start ends the program by its default action.
    // onBegin runs with the first one on the thread of the receiver (SetReceiver); one that came
    // before there was a receiver is passed on when it is set. False when the pipe or the thread
    // cannot be made (the signals then keep their default action).
    bool Install(std::function<void(int signal)> onBegin);
    // The object on whose thread onBegin runs (the application object), or nullptr: set back to
    // nullptr before that object is destroyed.
    void SetReceiver(QObject* receiver);
    // The signal that began the orderly stop; 0 while none has. Any thread.
    int Begun() const;
    // Ends the watcher thread (the handlers stay; a later signal is not acted on).
    ~CStopSignals();

    // What the orderly stop has not saved yet ("" when everything is saved); the log names it
    // when the stop is cut short. Any thread.
    static void SetUnsaved(const QString& what);
    // The step of the orderly stop that begins now ("writing the recording [...]"; empty: none).
    // Should it take longer than kSlowStepMs, the log says so once, with what holdUp returns then
    // (called on the watcher thread, so it must not wait on anything the stop may hold; empty:
    // nothing known). Any thread.
    static void SetStep(const QString& what, std::function<QString()> holdUp = {});
    // The name of a stop signal ("SIGTERM"...).
    static const char* Name(int signal);

private:
    void Watch();
    // Logs the step under way when it has taken kSlowStepMs and was not logged yet; the time to
    // wait until it may have (-1: no step to watch).
    static int ReportSlowStep();

    // Hands the first signal to onBegin on the receiver's thread; called under m_receiverLock.
    void PassOn(int signal);

    int m_pipe[2] = {-1, -1};
    std::mutex m_receiverLock;
    QObject* m_receiver = nullptr;
    int m_notPassedOn = 0;   // the first signal, while there was no receiver to pass it to
    std::atomic<int> m_begun{0};
    std::function<void(int)> m_onBegin;
    std::thread m_thread;
};
