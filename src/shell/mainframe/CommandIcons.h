#pragma once
// Pictures of the main window's commands for its tool bar and menus, drawn here so that each
// button says what it does on any desktop, with or without an icon theme.
#include <QIcon>

// The picture of a command; a null icon for commands without one of their own.
QIcon CommandIcon(int id);
