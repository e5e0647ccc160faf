// TerrainScope: the matrix viewer. Shows the matrix file named on the command line (or none).
//
//   TerrainScope [--quit-after <seconds>] [file.mtx]
//
// --quit-after closes the window after the given time as File > Exit does. A bad command line is
// told on standard error before the window system starts, with exit code 2.
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QSurfaceFormat>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "TerrainScope/TerrainScopeApp.h"
#include "TerrainScope/TerrainScopeFrame.h"
#include "TerrainScope/TerrainScopeView.h"
#include "platform/CommandLine.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"

int main(int argc, char** argv)
{
    // A file-size limit or a closed pipe fails the write that meets it; never ends the program in it.
    bvplatform::IgnoreWriteSignals();
    // The command line is read before the window system starts: a bad option is told by its name
    // and value also where there is no display.
    const char* usage = "Usage: TerrainScope [--quit-after <seconds>] [file.mtx]\n";
    double quitAfter = -1.0;
    QString path;
    int files = 0;
    const QStringList arguments = bvplatform::ArgumentList(argc, argv);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString error;
        if (argument == QLatin1String("--quit-after")) {
            if (!bvplatform::ReadSecondsOption(arguments, i, quitAfter, error)) {
                std::fprintf(stderr, "TerrainScope: %s\n%s", qPrintable(error), usage);
                return 2;
            }
        } else if (const int qt = bvplatform::WindowSystemArguments(arguments, i)) {
            i += qt - 1;
        } else if (argument.startsWith(QLatin1String("--"))) {
            std::fprintf(stderr, "TerrainScope: unknown option %s\n%s", qPrintable(argument), usage);
            return 2;
        } else if (++files > 1) {
            std::fprintf(stderr, "TerrainScope: more than one file named: %s\n%s", qPrintable(argument), usage);
            return 2;
        } else {
            path = argument;
        }
    }
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(1);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("Terrain Viewer"));
    std::setlocale(LC_NUMERIC, "C");
    bvplatform::UseRootAboveProgramFolder();

    CTerrainScopeApp app;
    if (!app.LoadSettings())
        QMessageBox::warning(nullptr, QStringLiteral("Terrain Viewer"),
                             QStringLiteral("Failed to load main configuration file. Make sure it exists, reinstall the "
                                            "application or restore the file from a backup."));
    const QString colours = app.LoadColorSets();
    if (!colours.isEmpty())
        QMessageBox::warning(nullptr, QStringLiteral("Terrain Viewer"), colours);
    CTerrainScopeFrame frame(&app);
    if (quitAfter >= 0.0)
        QTimer::singleShot(static_cast<int>(quitAfter * 1000.0), &frame, &QWidget::close);
    frame.show();
    // An empty path gives an empty view; a file that cannot be opened ends the program.
    const bool openable = path.isEmpty() || CTerrainScopeFrame::CanOpen(path);
    frame.OpenDocument(path);
    if (!openable)
        return 1;
    return QApplication::exec();
}
