// The geoid converter: its window, shown until closed.
#include "HeightGridApp.h"

#include <clocale>

#include "HeightGridDlg.h"
#include "platform/PlatformPaths.h"
#include "platform/Process.h"

CHeightGridApp::CHeightGridApp(int& argc, char** argv) : QApplication(argc, argv)
{
    std::setlocale(LC_NUMERIC, "C");
    setOrganizationName(QStringLiteral("Tervaloquine"));
    setApplicationName(QStringLiteral("HeightGrid"));
}

bool CHeightGridApp::InitInstance()
{
    bvplatform::UseRootAboveProgramFolder();
    CHeightGridDlg dialog;
    dialog.exec();
    return false;
}

int main(int argc, char** argv)
{
    // A file-size limit or a closed pipe fails the write that meets it; never ends the program in it.
    bvplatform::IgnoreWriteSignals();
    CHeightGridApp app(argc, argv);
    app.InitInstance();
    return 0;
}
