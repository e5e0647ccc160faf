// The EGM2008 extractor: its window, shown until closed.
#include <QApplication>
#include <clocale>

#include "GeoidCutterDlg.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"

int main(int argc, char** argv)
{
    // A file-size limit or a closed pipe fails the write that meets it; never ends the program in it.
    bvplatform::IgnoreWriteSignals();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("GeoidCutter"));
    bvplatform::UseRootAboveProgramFolder();
    CGeoidCutterDlg dialog;
    dialog.exec();
    return 0;
}
