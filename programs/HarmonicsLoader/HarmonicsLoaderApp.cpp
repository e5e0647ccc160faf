// The tide-constituent importer: its window, one import, then the program ends.
#include <QApplication>

#include "HarmonicsLoaderDlg.h"
#include "platform/PlatformPaths.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("HarmonicsLoader"));
    bvplatform::UseRootAboveProgramFolder();
    CHarmonicsLoaderDlg dialog;
    dialog.exec();
    return 0;
}
