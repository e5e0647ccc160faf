#pragma once
// The host's main window as the owner of a plug-in's own window. A device window owned by it (a
// tool window with the main window as its parent) stays above the main window and below every
// dialog and box the program opens, so that a modal box is always the window on top and the
// device window takes no input while one is open. A window that stays on top of all others
// would hide the boxes.
#include "platform/Messages.h"

class QWidget;

// The top-level widget of the host's window, when the handle names a live widget and the caller
// runs on the window's thread; else null (no host window, a host without windows, tests).
QWidget* HostMainWindow(HWND host);
