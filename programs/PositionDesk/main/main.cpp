// PositionDesk: the coordinate calculator.
//
//   PositionDesk [--offscreen] [--quit-after <seconds>]
//
// --quit-after closes the window after the given time as the Exit button does (the state is kept
// in "current.ccc"); with --offscreen the program runs without a display.
#include "PositionDesk/PositionDeskApp.h"
#include "PositionDesk/PositionDeskDlg.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"
#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // A file-size limit or a closed pipe fails the write that meets it; never ends the program in it.
    bvplatform::IgnoreWriteSignals();
    double quitAfter = -1.0;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--offscreen") == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (qstrcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
            char* end = nullptr;
            quitAfter = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(quitAfter >= 0.0)) {
                std::fprintf(stderr, "PositionDesk: --quit-after needs a number of seconds\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "Usage: PositionDesk [--offscreen] [--quit-after <seconds>]\n");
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
