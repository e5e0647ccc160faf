// Bathovista: the program a surveyor starts.
//
//   Bathovista [project.bvp] [--demo] [--start-simulator] [--record <s>] [--record-until <n>]
//              [--quit-after <s>] [--offscreen] [--help]
//
// --demo adds the Simulator as device when none is configured and opens the demo project;
// --start-simulator presses Start in the Simulator's window; --record starts recording once the
// program is up and stops it after <s> seconds; --record-until starts recording once the program
// is up and, as soon as the file holds at least <n> records of every kind it holds, stops it and
// closes the program (a headless check that waits for data, not for a time); --quit-after closes
// the program after <s> seconds (stopping a recording first), the limit of such a wait. The exit
// code is 0 when everything ended cleanly. The command line is read before the window system
// starts: an unknown option, or an option without its number ("--record needs a number of
// seconds, not abc"), is told on standard error with the usage, and the exit code is 2, also
// where there is no display.
//
// A start without a display (--offscreen or the offscreen platform) or with --record,
// --record-until or --quit-after never waits on a dialog: without a project named it opens the most recent
// project, else the demo project, instead of asking for a new one.
//
// SIGTERM (a shutdown, a service stop), SIGHUP (the terminal went) and SIGINT (Ctrl+C) end the
// program in order, as --quit-after does: recording stops with its file written, the project is
// saved, nobody is asked anything. The signals that come with the first (the second SIGHUP of a
// closed terminal, SIGHUP after SIGTERM, Ctrl+C pressed twice) are part of that stop; only SIGINT
// or SIGTERM once the stop has run for a few seconds ends the program at once, and the log says
// what was not saved (CStopSignals). SIGHUP and SIGINT stay ignored when the program was started
// with them ignored (nohup, a background job). The signals are taken from the start of main: one
// that comes while the window system starts ends the program at once, with exit code 0 and a line
// in the log, as nothing is open yet; one that comes while the project and the plug-ins open is
// acted on once the main window is up.
#include <QAbstractButton>
#include <QApplication>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <functional>
#include <map>

#include "acquisition/GlobalOptions.h"
#include "acquisition/RawDataFile.h"
#include "app/ProjectObjects.h"
#include "app/Wiring.h"
#include "foundation/AppServices.h"
#include "foundation/HelperText.h"
#include "foundation/TraceLog.h"
#include "geodesy/GdalMessages.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "shell/mainframe/MainFrame.h"
#include "shell/mainframe/StopSignals.h"
#include "shell/mainframe/SurveyApp.h"
#include "shell/mainframe/SurveyDoc.h"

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

// What an orderly stop has not saved yet: the recording (when one is open) and the changes to the
// project; empty when nothing is left.
QString UnsavedText(const CSurveyApp& app, const CMainFrame* frame)
{
    QStringList parts;
    const CRawDataFile* file = frame->GetActiveRawDataFile();
    if (app.options && app.options->recording && file)
        parts << QStringLiteral("the recording [%1] (%2 records)").arg(file->path, QString::number(file->GetRecordCount()));
    const CSurveyDoc* doc = app.GetDocument();
    if (doc && doc->IsModified() && !doc->GetPathName().isEmpty())
        parts << QStringLiteral("the changes to the project [%1]").arg(doc->GetPathName());
    return parts.join(QStringLiteral(" and "));
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit or a reader that went away makes a write fail with its reason, which the
    // recording's rescue and the reports handle; never ends the program in the middle of a write.
    bvplatform::IgnoreWriteSignals();
    // The command line is read before the window system starts: the usage, and a bad option by
    // its name and value, are told also where there is no display to start on.
    CStartOptions options = CStartOptions::Parse(bvplatform::ArgumentList(argc, argv));
    if (options.help) {
        std::fputs(qPrintable(CStartOptions::Usage()), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "Bathovista: %s\n%s", qPrintable(options.error), qPrintable(CStartOptions::Usage()));
        return 2;
    }

    // The stop signals are taken before anything starts: one that comes before the main window
    // is up waits for it; one that comes once the program is ending anyway changes nothing.
    int stopSignal = 0;
    int pendingSignal = 0;
    std::function<void(int)> onStopSignal;
    CStopSignals stopSignals;
    stopSignals.Install([&stopSignal, &pendingSignal, &onStopSignal](int signal) {
        if (!onStopSignal) {
            pendingSignal = signal;
            return;
        }
        stopSignal = signal;
        onStopSignal(signal);
    });

    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--offscreen") == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    stopSignals.SetReceiver(&application);
    const auto noReceiver = qScopeGuard([&stopSignals]() { stopSignals.SetReceiver(nullptr); });
    if (QGuiApplication::platformName().startsWith(QLatin1String("offscreen")))
        options.unattended = true;

    // Stopped while the window system started: nothing is open yet, so nothing is left to save.
    if (const int early = stopSignals.Begun()) {
        Log(LOG_WARNING, QStringLiteral("[Survey] %1 received before the program opened anything: nothing was "
                                        "recorded or changed; the program ended.")
                             .arg(QLatin1String(CStopSignals::Name(early))));
        bvtrace::WaitForTraceWriters(2000);
        return 0;
    }

    int exitCode = 0;
    CSurveyApp app;
    // GDAL's drivers say what is wrong with a file in the log, not on a terminal nobody reads.
    RegisterGdal();
    CProjectObjects projectObjects(&app);
    app.shellSlots.clearProject = [&projectObjects]() { projectObjects.Clear(); };
    CWiring::PlugAll(app, projectObjects);
    if (!app.InitInstance(options))
        return 1;
    CMainFrame* frame = app.GetMainFrame();
    frame->onClosed = []() { QCoreApplication::exit(0); };

    // Ends the program without asking anybody: a recording is stopped with its file written (or
    // rescued, and the exit code says so), the project saved, the window closed. What is not saved
    // yet is kept up to date for a stop that is cut short.
    auto endUnattended = [&app, &exitCode, frame]() {
        app.SetUnattended(true);
        CStopSignals::SetUnsaved(UnsavedText(app, frame));
        const CRawDataFile* recording = app.options->recording ? frame->GetActiveRawDataFile() : nullptr;
        if (recording)
            CStopSignals::SetStep(QStringLiteral("writing the recording [%1] (%2 records)")
                                      .arg(recording->path)
                                      .arg(recording->GetRecordCount()));
        if (frame->StopRecordingUnattended() != 0)
            exitCode = 1;
        CStopSignals::SetUnsaved(UnsavedText(app, frame));
        // The window writes its layout into the program's settings as it closes.
        const CSurveyDoc* doc = app.GetDocument();
        CStopSignals::SetStep(doc && doc->IsModified() && !doc->GetPathName().isEmpty()
                                  ? QStringLiteral("saving the project [%1] and closing the window").arg(doc->GetPathName())
                                  : QStringLiteral("closing the window"),
                              CSurveyApp::SettingsHoldUp());
        const bool closed = frame->close();
        CStopSignals::SetStep(QString());
        if (!closed) {
            exitCode = 1;
            QCoreApplication::exit(0);
            return;
        }
        CStopSignals::SetUnsaved(QString());
    };
    onStopSignal = [endUnattended](int) { endUnattended(); };
    if (pendingSignal != 0) {
        stopSignal = pendingSignal;
        QTimer::singleShot(0, frame, endUnattended);
    }

    // Asked to record into a project another program holds: nothing is recorded, and the start
    // says why and ends at once with a failure instead of running without its recording.
    const bool recordAsked = options.recordSeconds >= 0 || options.recordUntil > 0;
    const QString held = app.HeldProjectRefusal();
    if (recordAsked && !held.isEmpty()) {
        std::fprintf(stderr, "Bathovista: %s\n", qPrintable(QString(held).remove(QStringLiteral("[Survey] "))));
        Log(LOG_ERROR, QStringLiteral("[Survey] %1: nothing is recorded; the program ends.")
                           .arg(QLatin1String(options.recordUntil > 0 ? "--record-until" : "--record")));
        exitCode = 1;
        QTimer::singleShot(0, frame, endUnattended);
    }

    if (options.startSimulator) {
        QTimer::singleShot(500, frame, [&app]() {
            QWidget* simulator = FindTopLevel(QStringLiteral("Tervaloquine Bathovista Simulator"));
            auto* start = simulator ? simulator->findChild<QAbstractButton*>(QStringLiteral("1014")) : nullptr;
            if (start)
                start->click();
            else
                app.ReportError(LOG_ERROR | 8, 0, QStringLiteral("[Survey] --start-simulator: the Simulator's window is not open."));
        });
    }
    if (options.recordSeconds >= 0 && exitCode == 0) {
        QTimer::singleShot(1000, frame, [&, frame]() {
            if (frame->OnToggleRecording() != 1) {
                app.ReportError(LOG_ERROR | 8, 0, QStringLiteral("[Survey] --record: recording could not be started."));
                exitCode = 1;
                return;
            }
            QTimer::singleShot(static_cast<int>(options.recordSeconds * 1000), frame, [&, frame]() {
                if (app.options->recording && frame->OnToggleRecording() != 0)
                    exitCode = 1;
            });
        });
    }
    if (options.recordUntil > 0 && exitCode == 0) {
        QTimer::singleShot(1000, frame, [&, frame]() {
            if (frame->OnToggleRecording() != 1) {
                app.ReportError(LOG_ERROR | 8, 0, QStringLiteral("[Survey] --record-until: recording could not be started."));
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
    onStopSignal = nullptr;
    app.ExitInstance();
    if (stopSignal != 0) {
        // Said only now that it is so.
        if (exitCode == 0 && loop == 0)
            Log(LOG_WARNING, QStringLiteral("[Survey] %1 received: recording is stopped, the project saved and the "
                                            "program ended.").arg(QLatin1String(CStopSignals::Name(stopSignal))));
        else
            Log(LOG_ERROR, QStringLiteral("[Survey] %1 received: the program ended, but not everything could be "
                                          "saved where it belongs (see above).")
                               .arg(QLatin1String(CStopSignals::Name(stopSignal))));
    }
    // The windows go before what they draw from: the survey view still reaches its chart view
    // while it is destroyed.
    app.DestroyMainFrame();
    CWiring::UnplugAll(app, projectObjects);
    app.shellSlots.clearProject = nullptr;
    return exitCode != 0 ? exitCode : loop;
}
