// HullShaper: the vessel shape designer.
//
//   HullShaper [--offscreen] [--quit-after <seconds>] [<vessel file>]
//
// With a vessel file the design is opened from it, else a new design starts (an empty argument,
// as the main program may pass, counts as none). --quit-after closes the window after the given
// time; with --offscreen the program runs without a display.
#include "HullShaper/HullShaperApp.h"
#include "HullShaper/MainFrame.h"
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
    QString file;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--offscreen") == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (qstrcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
            char* end = nullptr;
            quitAfter = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(quitAfter >= 0.0)) {
                std::fprintf(stderr, "HullShaper: --quit-after needs a number of seconds\n");
                return 2;
            }
        } else if (++files > 1) {
            std::fprintf(stderr, "Usage: HullShaper [--offscreen] [--quit-after <seconds>] [<vessel file>]\n");
            return 2;
        } else {
            file = QString::fromLocal8Bit(argv[i]);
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
