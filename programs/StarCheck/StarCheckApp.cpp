// The NMEA 0183 checksum tool: its window, shown until closed.
#include <QApplication>

#include "StarCheckDlg.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("StarCheck"));
    CStarCheckDlg dialog;
    dialog.exec();
    return 0;
}
