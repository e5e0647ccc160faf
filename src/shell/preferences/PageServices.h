#pragma once
// What the settings pages and dialogs of the shell work on: the settings store, the geodesy
// service (units, geoid names), the vessels and the application's geoid grid. Taken from the
// application object by default; tests hand their own. Any of them may be null: a page then
// leaves what needs it alone.
#include <functional>

class CCfg;
class CConfiguration;
class CGeoidGrid;
class CMobiles;
class CPluginManager;
class QString;
class QWidget;

struct CPageServices {
    CConfiguration* config = nullptr;
    CCfg* cfg = nullptr;
    CMobiles* mobiles = nullptr;
    CGeoidGrid* geoidGrid = nullptr;
    // The map layer list's switch "Display Matrices" (read at the next redraw).
    bool* displayMatrices = nullptr;
    // Opens a dialog of another window by class name (1 OK, 2 Cancel, 0 not available).
    std::function<int(const QString& className, const QString& what, QWidget* parent)> runDialog;

    // The running application's collections (all null without an application object).
    static CPageServices FromApp();
};

// The matrix display switch of the map's layer list; the map view reads it when it draws.
bool& MatrixDisplaySwitch();

// The geoid grid the RTK tide computation loads on demand; emptied when the geoid model changes.
CGeoidGrid& ApplicationGeoidGrid();
