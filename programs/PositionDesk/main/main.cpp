// PositionDesk: the coordinate calculator.
//
//   PositionDesk [--offscreen] [--quit-after <seconds>]
//
// --quit-after closes the window after the given time as the Exit button does (the state is kept
// in "current.ccc"); with --offscreen the program runs without a display. A bad command line is
// told on standard error before the window system starts, with exit code 2.
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/PositionDeskDlg.h"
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
    const char* usage = "Usage: PositionDesk [--offscreen] [--quit-after <seconds>]\n";
    double quitAfter = -1.0;
    const QStringList arguments = bvplatform::ArgumentList(argc, argv);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString error;
        if (argument == QLatin1String("--offscreen")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (argument == QLatin1String("--quit-after")) {
            if (!bvplatform::ReadSecondsOption(arguments, i, quitAfter, error)) {
                std::fprintf(stderr, "PositionDesk: %s\n%s", qPrintable(error), usage);
                return 2;
            }
        } else if (const int qt = bvplatform::WindowSystemArguments(arguments, i)) {
            i += qt - 1;
        } else if (argument.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "PositionDesk: unknown option %s\n%s", qPrintable(argument), usage);
            return 2;
        } else {
            std::fprintf(stderr, "PositionDesk: takes no file: %s\n%s", qPrintable(argument), usage);
            return 2;
        }
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QCoreApplication::setApplicationName(QStringLiteral("PositionDesk"));

    bvplatform::UseRootAboveProgramFolder();

    CPositionDeskApp app;
    app.InitInstance();
    CPositionDeskDlg dialog(app);
    dialog.OnInitDialog();
    if (quitAfter >= 0.0)
        QTimer::singleShot(static_cast<int>(quitAfter * 1000.0), &dialog, [&dialog] { dialog.reject(); });
    dialog.exec();
    return 0;
}
