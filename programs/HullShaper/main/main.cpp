// HullShaper: the vessel shape designer.
//
//   HullShaper [--offscreen] [--quit-after <seconds>] [<vessel file>]
//
// With a vessel file the design is opened from it, else a new design starts (an empty argument,
// as the main program may pass, counts as none). --quit-after closes the window after the given
// time; with --offscreen the program runs without a display. A bad command line is told on standard
// error before the window system starts, with exit code 2.
#include "HullShaper/HullShaperApp.h"
#include "HullShaper/MainFrame.h"
#include "platform/CommandLine.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // A file-size limit or a closed pipe fails the write that meets it; never ends the program in it.
    bvplatform::IgnoreWriteSignals();
    // The command line is read before the window system starts: a bad option is told by its name
    // and value also where there is no display.
    const char* usage = "Usage: HullShaper [--offscreen] [--quit-after <seconds>] [<vessel file>]\n";
    double quitAfter = -1.0;
    QString file;
    int files = 0;
    const QStringList arguments = bvplatform::ArgumentList(argc, argv);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString error;
        if (argument == QLatin1String("--offscreen")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (argument == QLatin1String("--quit-after")) {
            if (!bvplatform::ReadSecondsOption(arguments, i, quitAfter, error)) {
                std::fprintf(stderr, "HullShaper: %s\n%s", qPrintable(error), usage);
                return 2;
            }
        } else if (const int qt = bvplatform::WindowSystemArguments(arguments, i)) {
            i += qt - 1;
        } else if (argument.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "HullShaper: unknown option %s\n%s", qPrintable(argument), usage);
            return 2;
        } else if (++files > 1) {
            std::fprintf(stderr, "HullShaper: more than one vessel file named: %s\n%s", qPrintable(argument), usage);
            return 2;
        } else {
            file = argument;
        }
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QCoreApplication::setApplicationName(QStringLiteral("HullShaper"));

    bvplatform::UseRootAboveProgramFolder();

    CHullShaperApp app;
    CMainFrame frame(app);
    if (quitAfter >= 0.0)
        QTimer::singleShot(static_cast<int>(quitAfter * 1000.0), &frame, [&frame] {
            // Also the message of a file that could not be opened.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            frame.close();
        });
    app.NewDesign();
    if (!file.isEmpty() && !frame.OpenDocument(file))
        return 1;
    frame.show();
    app.SetCurrentView(VIEW_TOP);
    return application.exec();
}
