// The geoid converter: its window, shown until closed.
#include <QApplication>
#include <clocale>

#include "HeightGridDlg.h"
#include "platform/PlatformPaths.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("HeightGrid"));
    bvplatform::UseRootAboveProgramFolder();
    CHeightGridDlg dialog;
    dialog.exec();
    return 0;
}
