// TerrainScope: the matrix viewer. Shows the matrix file named on the command line (or none).
//
//   TerrainScope [--quit-after <seconds>] [file.mtx]
//
// --quit-after closes the window after the given time as File > Exit does.
#include <QApplication>
#include <QMessageBox>
#include <QSurfaceFormat>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "TerrainScope/TerrainScopeApp.h"
#include "TerrainScope/TerrainScopeFrame.h"
#include "TerrainScope/TerrainScopeView.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"

int main(int argc, char** argv)
{
    // A file-size limit or a closed pipe fails the write that meets it; never ends the program in it.
    bvplatform::IgnoreWriteSignals();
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
    QString path;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--quit-after") && i + 1 < arguments.size()) {
            bool ok = false;
            const double seconds = arguments[++i].toDouble(&ok);
            if (!ok || !(seconds >= 0.0)) {
                std::fprintf(stderr, "TerrainScope: --quit-after needs a number of seconds\n");
                return 2;
            }
            QTimer::singleShot(static_cast<int>(seconds * 1000.0), &frame, &QWidget::close);
        } else {
            path = arguments[i];
        }
    }
    frame.show();
    // An empty path gives an empty view; a file that cannot be opened ends the program.
    const bool openable = path.isEmpty() || CTerrainScopeFrame::CanOpen(path);
    frame.OpenDocument(path);
    if (!openable)
        return 1;
    return QApplication::exec();
}
