// The EGM2008 extractor: its window, shown until closed.
#include <QApplication>
#include <clocale>

#include "GeoidCutterDlg.h"
#include "platform/PlatformPaths.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("GeoidCutter"));
    bvplatform::UseRootAboveProgramFolder();
    CGeoidCutterDlg dialog;
    dialog.exec();
    return 0;
}
