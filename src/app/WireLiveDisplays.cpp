// The live displays: navigation data, activity and LR indicator panes and their settings dialogs.
#include "app/Wiring.h"
#include "shell/mainframe/LiveDisplays.h"

namespace {

const CWiring kLiveDisplays([](CSurveyApp& app, CProjectObjects&) { livedisplays::Plug(app); });

} // namespace
