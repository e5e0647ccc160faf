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
#include <QObject>
#include <QString>
#include <functional>
#include <thread>

class CStopSignals {
public:
    enum class EAction { Begin, Ignore, EndAtOnce };
    // How long after the first signal a further SIGINT or SIGTERM still belongs to it.
    static constexpr int kGraceMs = 3000;

    // What a signal does: the first one begins the orderly stop; while one is under way SIGHUP
    // is always part of it, SIGINT and SIGTERM within kGraceMs too, later ones end at once.
    static EAction Decide(int signal, bool stopUnderWay, long long msSinceBegin);

    // Routes SIGTERM, SIGHUP and SIGINT (the last two not when the program was started with them
    // ignored: nohup, a background job) to the watcher; onBegin runs on the receiver's thread with
    // the first one. The receiver (the application object) outlives this object. False when the pipe or the thread cannot be made (the signals then keep their
    // default action).
    bool Install(QObject* receiver, std::function<void(int signal)> onBegin);
    // Ends the watcher thread (the handlers stay; a later signal is not acted on).
    ~CStopSignals();

    // What the orderly stop has not saved yet ("" when everything is saved); the log names it
    // when the stop is cut short. Any thread.
    static void SetUnsaved(const QString& what);
    // The name of a stop signal ("SIGTERM"...).
    static const char* Name(int signal);

private:
    void Watch();

    int m_pipe[2] = {-1, -1};
    QObject* m_receiver = nullptr;
    std::function<void(int)> m_onBegin;
    std::thread m_thread;
};
