// The sound absorption calculator: its window, shown until closed.
#include <QApplication>

#include "AcousticLossDlg.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tervaloquine"));
    QApplication::setApplicationName(QStringLiteral("AcousticLoss"));
    CAcousticLossDlg dialog;
    dialog.exec();
    return 0;
}
