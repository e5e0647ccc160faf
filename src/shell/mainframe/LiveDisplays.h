#pragma once
// The live displays in the application's slots: the navigation data pane (156), the activity
// pane (158), the LR indicator (159) and the two settings dialogs of the first two, by class name.
class CSurveyApp;
class CViewData;
class QWidget;

namespace livedisplays {

// The navigation data pane reading the application's collections and the main window's open raw
// data file, with the grid items and the options dialog of the shell.
CViewData* CreateNavigationDataPane(CSurveyApp& app, QWidget* parent);

// Puts the three panes into shellSlots.panes and "CDialogDataView" and "CDialogActivityView" into
// shellSlots.dialogs.
void Plug(CSurveyApp& app);

} // namespace livedisplays
