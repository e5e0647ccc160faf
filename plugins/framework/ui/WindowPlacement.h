#pragma once
// Placement of a plug-in's own window, kept in the profile as the 44-byte placement record
// "WindowPlacement" of a section: length, flags and show command (three 32-bit words), the
// minimised and maximised positions (two points) and the normal position (a rectangle), all
// little-endian 32-bit integers.
#include <QString>

class QWidget;

// Moves the window to its stored normal position, keeping its current size (and maximises it
// when it was stored maximised). Returns 1 when the section holds a placement, else 0; a
// placement of the wrong length is not applied.
int RestoreWindowPlacement(QWidget* window, const QString& section);
