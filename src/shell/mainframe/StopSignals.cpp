/*
 * Carries stop signals out of the signal handler into a watcher thread through a pipe of single
 * bytes. The handler writes signal numbers, SetStep writes a wake-up byte and the destructor a
 * quit byte; Watch reads them in order and lets Decide choose what a signal does. The step and
 * unsaved texts live at file level under their own locks, so that the static setters and the
 * watcher share them. Install has to succeed before a signal can reach the watcher, and
 * SetReceiver before the begin callback can run.
 */
#include "shell/mainframe/StopSignals.h"

#include <QMetaObject>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

#include "foundation/AppServices.h"
#include "foundation/HelperText.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Written by the destructor: the watcher ends.
constexpr char kQuit = 0;
// Written when a step of the orderly stop begins: the watcher times it.
constexpr char kStep = static_cast<char>(0xFF);

// Stays -1 until Install succeeds and is not reset afterwards, so it also marks the process as
// installed: a second Install returns false.
int g_writeEnd = -1;

std::mutex g_unsavedLock;
QString g_unsaved;
// Tells "everything is saved" (an empty text was set) from "nobody has said yet"; the last log
// line differs between the two.
bool g_unsavedKnown = false;

using StepClock = std::chrono::steady_clock;
// Guards the four values below, which change together: the watcher must not pair one step's name
// with another's begin time.
std::mutex g_stepLock;
QString g_step;
std::function<QString()> g_stepHoldUp;
StepClock::time_point g_stepBegin;
bool g_stepReported = false;

// Can interrupt code that holds a lock or is allocating memory, so it does nothing but an
// async-signal-safe write.
extern "C" void OnStopSignal(int signal)
{
    // The interrupted code may be about to read errno, which a failing write would change.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

void Log(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

} // namespace

CStopSignals::EAction CStopSignals::Decide(int signal, bool stopUnderWay, long long msSinceBegin)
{
    if (!stopUnderWay)
        return EAction::Begin;
    // With a grace time of 3000 ms, a SIGTERM at 2999 ms is ignored and one at 3000 ms ends the
    // program; a SIGHUP is ignored at either time.
    if (signal == SIGHUP || msSinceBegin < kGraceMs)
        return EAction::Ignore;
    return EAction::EndAtOnce;
}

const char* CStopSignals::Name(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "signal";
    }
}

void CStopSignals::SetUnsaved(const QString& what)
{
    std::lock_guard<std::mutex> lock(g_unsavedLock);
    g_unsaved = what;
    g_unsavedKnown = true;
}

void CStopSignals::SetStep(const QString& what, std::function<QString()> holdUp)
{
    {
        std::lock_guard<std::mutex> lock(g_stepLock);
        g_step = what;
        g_stepHoldUp = std::move(holdUp);
        g_stepBegin = StepClock::now();
        g_stepReported = false;
    }
    // The watcher may be in a poll without a time limit, or with the previous step's; the byte
    // makes it work out a new one. An empty step needs no wake-up, as there is nothing to time.
    if (g_writeEnd >= 0 && !what.isEmpty()) {
        const char byte = kStep;
        [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    }
}

// The result goes straight into poll as its timeout. Called 1200 ms into a step it returns 1800;
// when that has passed, the next call logs the step and returns -1, which waits without limit.
int CStopSignals::ReportSlowStep()
{
    QString step;
    std::function<QString()> holdUp;
    long long ms = 0;
    {
        std::lock_guard<std::mutex> lock(g_stepLock);
        if (g_step.isEmpty() || g_stepReported)
            return -1;
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(StepClock::now() - g_stepBegin).count();
        if (ms < kSlowStepMs)
            return static_cast<int>(kSlowStepMs - ms);
        // Marked and copied under the lock, while holdUp and the logging run after it is released:
        // a slow holdUp then cannot block SetStep on the stopping thread.
        g_stepReported = true;
        step = g_step;
        holdUp = g_stepHoldUp;
    }
    const QString why = holdUp ? holdUp() : QString();
    Log(LOG_WARNING, QStringLiteral("[Survey] The orderly stop is held up: %1 has taken %2 s so far%3.")
                         .arg(step)
                         .arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1)
                         .arg(why.isEmpty() ? QString() : QStringLiteral(", waiting for ") + why));
    return -1;
}

bool CStopSignals::Install(std::function<void(int)> onBegin)
{
    if (g_writeEnd >= 0 || ::pipe2(m_pipe, O_CLOEXEC) != 0)
        return false;
    // A handler never waits on a full pipe; the watcher waits on an empty one.
    ::fcntl(m_pipe[1], F_SETFL, ::fcntl(m_pipe[1], F_GETFL) | O_NONBLOCK);
    // Set before the thread starts, since the watcher reads it without a lock.
    m_onBegin = std::move(onBegin);
    try {
        m_thread = std::thread([this]() { Watch(); });
    } catch (...) {
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
        m_pipe[0] = m_pipe[1] = -1;
        return false;
    }
    // Has to precede the sigaction calls: a handler running earlier would write to descriptor -1
    // and lose the signal.
    g_writeEnd = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarts many interrupted system calls in the rest of the program; poll is not among them,
    // hence the EINTR check in Watch.
    action.sa_flags = SA_RESTART;
    for (int signal : kStopSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN && signal != SIGTERM)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

void CStopSignals::SetReceiver(QObject* receiver)
{
    // The watcher tests the receiver and stores an undelivered signal under this same lock, so the
    // first signal is neither lost between the two nor passed on twice.
    std::lock_guard<std::mutex> lock(m_receiverLock);
    m_receiver = receiver;
    if (m_receiver && m_notPassedOn != 0) {
        PassOn(m_notPassedOn);
        m_notPassedOn = 0;
    }
}

int CStopSignals::Begun() const
{
    return m_begun.load();
}

void CStopSignals::PassOn(int signal)
{
    // The queued call holds its own copy of the callback, so it does not depend on this object
    // when it runs later.
    auto onBegin = m_onBegin;
    QMetaObject::invokeMethod(m_receiver, [onBegin, signal]() { onBegin(signal); }, Qt::QueuedConnection);
}

CStopSignals::~CStopSignals()
{
    // Not joinable when Install was not called or failed; there is no watcher to end then.
    if (!m_thread.joinable())
        return;
    const char quit = kQuit;
    [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &quit, 1);
    m_thread.join();
    // The handlers stay installed and may still write into the pipe, which nobody reads any
    // more: both ends stay open (a pipe without a reader would raise SIGPIPE).
}

void CStopSignals::Watch()
{
    using Clock = std::chrono::steady_clock;
    bool underWay = false;
    Clock::time_point begin;
    for (;;) {
        pollfd wait{m_pipe[0], POLLIN, 0};
        // The timeout is worked out anew on each pass, so every wake-up, whatever its cause, also
        // checks the current step.
        const int ready = ::poll(&wait, 1, ReportSlowStep());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;   // a step has run for its time: logged at the top of the loop
        char byte = 0;
        const ssize_t got = ::read(m_pipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1 || byte == kQuit)
            return;
        if (byte == kStep)
            continue;
        // Undoes the handler's narrowing to char: SIGTERM travels as byte 15, clear of the quit
        // byte 0 and the step byte 0xFF.
        const int signal = static_cast<unsigned char>(byte);
        const auto now = Clock::now();
        const long long ms =
            underWay ? std::chrono::duration_cast<std::chrono::milliseconds>(now - begin).count() : 0;
        switch (Decide(signal, underWay, ms)) {
        case EAction::Begin:
            underWay = true;
            begin = now;
            Log(LOG_WARNING, QStringLiteral("[Survey] %1 received: stopping recording, saving the project and ending "
                                            "the program.").arg(QLatin1String(Name(signal))));
            {
                std::lock_guard<std::mutex> lock(m_receiverLock);
                if (m_receiver)
                    PassOn(signal);
                else
                    m_notPassedOn = signal;
            }
            // Told once its line is in the log: a start that ends for it says so after that line.
            m_begun = signal;
            break;
        case EAction::Ignore:
            Log(LOG_INFO, QStringLiteral("[Survey] %1 received %2 s into the orderly stop: part of that stop, "
                                         "which goes on.")
                              .arg(QLatin1String(Name(signal)))
                              .arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1));
            break;
        case EAction::EndAtOnce: {
            QString unsaved;
            bool known = false;
            {
                std::lock_guard<std::mutex> lock(g_unsavedLock);
                unsaved = g_unsaved;
                known = g_unsavedKnown;
            }
            const QString what = !known ? QStringLiteral("the orderly stop had not begun; whatever was recording "
                                                         "or changed since the last save is lost")
                                 : unsaved.isEmpty() ? QStringLiteral("nothing of the recording or the project, both are "
                                                                      "saved; the program's settings may not be")
                                                     : unsaved;
            Log(LOG_ERROR, QStringLiteral("[Survey] %1 received again %2 s into the orderly stop: the program ends "
                                          "at once. Not saved: %3.")
                               .arg(QLatin1String(Name(signal)))
                               .arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1)
                               .arg(what));
            // With the default action restored, the signal is sent again, so the parent process
            // sees a death by that signal. The fallback exit status follows the shell convention:
            // 128 + 15 = 143 for SIGTERM.
            struct sigaction fallback {};
            fallback.sa_handler = SIG_DFL;
            sigemptyset(&fallback.sa_mask);
            ::sigaction(signal, &fallback, nullptr);
            ::kill(::getpid(), signal);
            // The default action ends the process; should it not, this does.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ::_exit(128 + signal);
        }
        }
    }
}
