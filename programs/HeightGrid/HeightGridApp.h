#pragma once
// The geoid converter's application object: Qt's application with the program's names, holding
// nothing of its own. InitInstance shows the converter's window until it is closed.
#include <QApplication>

class CHeightGridApp : public QApplication {
public:
    CHeightGridApp(int& argc, char** argv);

    // Shows the window modally; false, so the program ends when the window closes.
    bool InitInstance();
};
