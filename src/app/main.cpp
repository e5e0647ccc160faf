// Bathovista: the program a surveyor starts.
//
//   Bathovista [project.bvp] [--demo] [--start-simulator] [--record <s>] [--record-until <n>]
//              [--quit-after <s>] [--offscreen]
//
// --demo adds the Simulator as device when none is configured and opens the demo project;
// --start-simulator presses Start in the Simulator's window; --record starts recording once the
// program is up and stops it after <s> seconds; --record-until starts recording once the program
// is up and, as soon as the file holds at least <n> records of every kind it holds, stops it and
// closes the program (a headless check that waits for data, not for a time); --quit-after closes
// the program after <s> seconds (stopping a recording first), the limit of such a wait. The exit
// code is 0 when everything ended cleanly.
//
// A start without a display (--offscreen or the offscreen platform) or with --record,
// --record-until or --quit-after never waits on a dialog: without a project named it opens the most recent
// project, else the demo project, instead of asking for a new one.
//
// SIGTERM (a shutdown, a service stop), SIGHUP (the terminal went) and SIGINT (Ctrl+C) end the
// program in order, as --quit-after does: recording stops with its file written, the project is
// saved, nobody is asked anything. A second such signal ends the program at once. SIGHUP and SIGINT
// stay ignored when the program was started with them ignored (nohup, a background job).
#include <QAbstractButton>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataFile.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/SurveyApp.h"

namespace {

QWidget* FindTopLevel(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible())
            return w;
    return nullptr;
}

void Log(int level, const QString& text)
{
    AppServices().WriteLog(GetTimeSeconds(), level, QStringLiteral("General"), text);
}

// The signal handler hands a stop signal to the event loop through this pipe: it may only do
// what is safe in a handler, and closing the program is not.
int g_stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stopSignal = 0;

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void OnStopSignal(int signal)
{
    if (g_stopSignal != 0) {
        // The second one: the default action, at once.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    g_stopSignal = signal;
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

// Routes the stop signals into the pipe; false when the pipe cannot be made (the signals then
// keep their default action).
bool InstallStopSignals()
{
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kStopSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN && signal != SIGTERM)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

const char* SignalName(int signal)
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

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--offscreen") == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);

    CStartOptions options = CStartOptions::Parse(QCoreApplication::arguments());
    if (QGuiApplication::platformName().startsWith(QLatin1String("offscreen")))
        options.unattended = true;
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "Bathovista: %s\nUsage: Bathovista [project.bvp] [--demo] [--start-simulator] "
                             "[--record <seconds>] [--record-until <records>] [--quit-after <seconds>] [--offscreen]\n",
                     qPrintable(options.error));
        return 2;
    }

    const bool signalsRouted = InstallStopSignals();
    int exitCode = 0;
    CSurveyApp app;
    CProjectObjects projectObjects(&app);
    app.shellSlots.clearProject = [&projectObjects]() { projectObjects.Clear(); };
    CWiring::PlugAll(app, projectObjects);
    if (!app.InitInstance(options))
        return 1;
    CMainFrame* frame = app.GetMainFrame();
    frame->onClosed = []() { QCoreApplication::exit(0); };

    // Ends the program without asking anybody: a recording is stopped with its file written (or
    // rescued, and the exit code says so), the project saved, the window closed.
    auto endUnattended = [&app, &exitCode, frame]() {
        app.SetUnattended(true);
        if (frame->StopRecordingUnattended() != 0)
            exitCode = 1;
        if (!frame->close()) {
            exitCode = 1;
            QCoreApplication::exit(0);
        }
    };
    if (signalsRouted) {
        auto* notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, frame);
        QObject::connect(notifier, &QSocketNotifier::activated, frame, [notifier, endUnattended]() {
            char byte = 0;
            if (::read(g_stopPipe[0], &byte, 1) != 1)
                return;
            notifier->setEnabled(false);
            Log(LOG_WARNING, QStringLiteral("[Survey] %1 received: recording is stopped, the project saved and the "
                                            "program ended.").arg(QLatin1String(SignalName(byte))));
            endUnattended();
        });
    }

    if (options.startSimulator) {
        QTimer::singleShot(500, frame, []() {
            QWidget* simulator = FindTopLevel(QStringLiteral("Tervaloquine Bathovista Simulator"));
            auto* start = simulator ? simulator->findChild<QAbstractButton*>(QStringLiteral("1014")) : nullptr;
            if (start)
                start->click();
            else
                Log(LOG_ERROR, QStringLiteral("[Survey] --start-simulator: the Simulator's window is not open."));
        });
    }
    if (options.recordSeconds >= 0) {
        QTimer::singleShot(1000, frame, [&, frame]() {
            if (frame->OnToggleRecording() != 1) {
                Log(LOG_ERROR, QStringLiteral("[Survey] --record: recording could not be started."));
                exitCode = 1;
                return;
            }
            QTimer::singleShot(static_cast<int>(options.recordSeconds * 1000), frame, [&, frame]() {
                if (app.options->recording && frame->OnToggleRecording() != 0)
                    exitCode = 1;
            });
        });
    }
    if (options.recordUntil > 0) {
        QTimer::singleShot(1000, frame, [&, frame]() {
            if (frame->OnToggleRecording() != 1) {
                Log(LOG_ERROR, QStringLiteral("[Survey] --record-until: recording could not be started."));
                exitCode = 1;
                return;
            }
            auto* poll = new QTimer(frame);
            QObject::connect(poll, &QTimer::timeout, frame, [&, frame, poll]() {
                const CRawDataFile* file = frame->GetActiveRawDataFile();
                if (!app.options->recording || !file) {
                    poll->stop();
                    return;
                }
                std::map<WORD, int> kinds;
                for (const CRawData* r : file->records)
                    ++kinds[r->type];
                if (kinds.empty())
                    return;
                for (const auto& kind : kinds)
                    if (kind.second < options.recordUntil)
                        return;
                poll->stop();
                endUnattended();
            });
            poll->start(100);
        });
    }
    if (options.quitAfterSeconds >= 0) {
        QTimer::singleShot(static_cast<int>(options.quitAfterSeconds * 1000), frame, endUnattended);
    }

    const int loop = QApplication::exec();
    app.ExitInstance();
    // The windows go before what they draw from: the survey view still reaches its chart view
    // while it is destroyed.
    app.DestroyMainFrame();
    CWiring::UnplugAll(app, projectObjects);
    app.shellSlots.clearProject = nullptr;
    return exitCode != 0 ? exitCode : loop;
}
