// The tide-constituent importer: its window, one import, then the program ends.
#include <QApplication>

#include "HarmonicsLoaderDlg.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"

int main(int argc, char** argv)
{
    // The import writes geo.db: a file-size limit or a closed pipe fails the write that meets it
    // with its reason; never ends the program in it.
    bvplatform::IgnoreWriteSignals();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("HarmonicsLoader"));
    bvplatform::UseRootAboveProgramFolder();
    CHarmonicsLoaderDlg dialog;
    dialog.exec();
    return 0;
}
