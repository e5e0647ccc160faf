#pragma once
// Helpers of the widget suites (in the GUI test main only): pictures saved for a person to look
// at, and a driver for modal dialogs.
#include <QImage>
#include <QString>
#include <functional>

#include "support/TestSupport.h"

class QDialog;
class QWidget;

namespace bvtest {

// Saves the picture as build/screens/<name>.png.
void SaveScreen(const QImage& image, const QString& name);

// Grabs the widget as it shows now, saves it as build/screens/<name>.png and returns the picture.
QImage SaveScreen(QWidget* widget, const QString& name);

// Drives a modal dialog as a user would. open() shows the dialog and returns its result (exec(),
// or a plug-in's ConfigurePlugin); once a dialog is the active modal window, action(dialog) runs
// inside its event loop. When the action returns - having clicked OK, or left early because an
// assertion in it failed - a dialog that is still open is rejected, and with it any modal window
// the action left above it, so a failed check never leaves the test waiting in exec(). A dialog
// that does not show within limitMs fails the test; a modal window open at that time is closed.
// Returns what open() returned.
int RunDialog(const std::function<int()>& open, const std::function<void(QDialog*)>& action,
              unsigned limitMs = 20000);

} // namespace bvtest
