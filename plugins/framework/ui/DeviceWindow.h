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

// Shows a device window inside a screen's available area, frame included, and lower, down to its
// minimum height, when the room there is lower than the window. A window without a place of its
// own yet (keepPlace false) comes up on the owner's screen, clear of the owner's menu bar and tool
// bars (below those at the top), centred across the owner at the top of the room below them. A
// window given its stored place (keepPlace true: its geometry as restored) stays on the screen that
// place lies on most, moved only as far as it takes to bring it inside that screen, and below the
// owner's bars when that is the owner's screen (a place stored on a larger screen, or above bars
// that have grown since). A window manager frames both windows, and maximises the owner, only once
// they are shown: until the user moves or resizes the window, it is placed again whenever the owner
// moves or is resized and once its own frame is known. Without an owner the window is only shown.
void ShowBelowHostBars(QWidget* window, QWidget* owner, bool keepPlace = false);
