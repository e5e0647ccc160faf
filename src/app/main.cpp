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
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <map>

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

    int exitCode = 0;
    CSurveyApp app;
    CProjectObjects projectObjects(&app);
    app.shellSlots.clearProject = [&projectObjects]() { projectObjects.Clear(); };
    CWiring::PlugAll(app, projectObjects);
    if (!app.InitInstance(options))
        return 1;
    CMainFrame* frame = app.GetMainFrame();
    frame->onClosed = []() { QCoreApplication::exit(0); };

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
                if (frame->OnToggleRecording() != 0)
                    exitCode = 1;
                if (!frame->close()) {
                    exitCode = 1;
                    QCoreApplication::exit(0);
                }
            });
            poll->start(100);
        });
    }
    if (options.quitAfterSeconds >= 0) {
        QTimer::singleShot(static_cast<int>(options.quitAfterSeconds * 1000), frame, [&, frame]() {
            if (app.options->recording && frame->OnToggleRecording() != 0)
                exitCode = 1;
            if (!frame->close()) {
                exitCode = 1;
                QCoreApplication::exit(0);
            }
        });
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
