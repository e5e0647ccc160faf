// The tide-constituent importer: its window, one import, then the program ends.
#include <QApplication>
#include <QDir>

#include "HarmonicsLoaderDlg.h"
#include "platform/PlatformPaths.h"
#include "platform/Profile.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("HarmonicsLoader"));
    // Companion programs live in the program root's Program folder; the factory data is beside it.
    QDir folder(QCoreApplication::applicationDirPath());
    if (folder.dirName() == QLatin1String("Program") &&
        bvplatform::CProfile::GetSystemString(QStringLiteral("ProgramRoot")).isEmpty() && folder.cdUp())
        bvplatform::SetProgramRootOverride(folder.path());
    CHarmonicsLoaderDlg dialog;
    dialog.exec();
    return 0;
}
