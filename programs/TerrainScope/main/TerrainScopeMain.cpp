// TerrainScope: the matrix viewer. Shows the matrix file named on the command line (or none).
#include <QApplication>
#include <QMessageBox>
#include <QSurfaceFormat>
#include <clocale>

#include "TerrainScope/TerrainScopeApp.h"
#include "TerrainScope/TerrainScopeFrame.h"
#include "TerrainScope/TerrainScopeView.h"
#include "platform/PlatformPaths.h"

int main(int argc, char** argv)
{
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
    app.LoadColorSets();
    CTerrainScopeFrame frame(&app);
    const QStringList arguments = QApplication::arguments();
    frame.OpenDocument(arguments.size() > 1 ? arguments.at(1) : QString());
    frame.show();
    return QApplication::exec();
}
