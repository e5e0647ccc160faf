#pragma once
// The application's commands of the main menu and of the project explorer's menus that are not
// the main frame's own: cursor tools, dialogs of the other parts of the program, companion
// programs, configuration export and import, section stepping, waypoints and comments at the
// vessel, routes, map and matrix import, undo and redo, and the rules that enable and check them.
#include <QKeySequence>
#include <QString>
#include <functional>

class CSurveyApp;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class CAppCommands {
public:
    // The window title by which an open route planner is found.
    static const char* const kRoutePlannerTitle;

    // True when the command is one of these.
    static bool Handles(int id);
    // Runs the command (dialogs open over parent).
    static void Run(CSurveyApp* app, int id, QWidget* parent);
    // True when an enabling rule of these commands applies to the id (also to commands that other
    // parts of the program carry out).
    static bool HasRule(int id);
    // Enabled, and (checked >= 0) checked, as the command-update rules say.
    static bool IsEnabled(CSurveyApp* app, int id, int& checked);

    // Adds the menus of these commands to the main menu bar with the frame's add function.
    using AddFunction = std::function<QAction*(QMenu* menu, int id, const QString& text, const QKeySequence& key)>;
    static void AddMenus(QMenuBar* bar, const AddFunction& add);

    static bool IsRoutePlannerOpen();

    // Loads the catalogued map that covers the map point (x, y) of the project's map system:
    // the result of loading it (0 on success), or -1 when nothing was found or the lookup failed.
    static int LoadMapAt(CSurveyApp* app, double x, double y);
    // What the user is told of a map file that was to be added and did not open: the file and why.
    static QString MapImportFailure(const QString& path, const QString& problem);
    // Opens the file as a map layer unless a layer of the same file is there already (0 then).
    // A file that does not open is told in a box, or, with failure given, only handed back there
    // (why it did not open) for the caller to tell.
    static int LoadMapLayer(CSurveyApp* app, const QString& path, int kind, int format, int grid, bool replace,
                            QString* failure = nullptr);
    // Picks the kind and format of a map file from its name by the map file filters; false when
    // no filter names its extension.
    static bool DetectMapFormat(const QString& path, int& kind, int& format);
};
