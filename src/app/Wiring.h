#pragma once
// The windows and services of later subsystems plugged into the application's slots. Each file
// of this folder that plugs something in defines one static CWiring with its function; main runs
// them all, in no particular order, after the project objects exist and before the main window
// is made, and their undo functions (if any) after the event loop ends.
#include <functional>

class CSurveyApp;
class CProjectObjects;

class CWiring {
public:
    using Plug = std::function<void(CSurveyApp& app, CProjectObjects& objects)>;
    // plug runs before the main window exists; unplug (may be empty) after the program ended.
    CWiring(Plug plug, Plug unplug = Plug());

    static void PlugAll(CSurveyApp& app, CProjectObjects& objects);
    static void UnplugAll(CSurveyApp& app, CProjectObjects& objects);
};
