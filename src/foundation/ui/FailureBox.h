#pragma once
// A failure told where the surveyor looks: the general log always, and a box over the window the
// command came from. The text names the file, the reason and what was kept.
#include <QString>

class CConfiguration;
class QWidget;

// Logs "[tag] text" as an error in the general log and shows the text in a warning box over
// parent (the parent's window title as its caption).
void TellFailure(QWidget* parent, const QString& tag, const QString& text);

// Opens a text file in the desktop's text viewer; when that fails, tells it with the file and
// the reason. False then.
bool ShowTextFile(QWidget* parent, const QString& path, const QString& tag);

// Writes the configuration file (CConfiguration::Save); when that fails, tells it: what could
// not be saved, the file, the reason, and that the file keeps what it had while the settings
// stay in use until the program ends. False then.
bool SaveConfigurationTold(CConfiguration& config, QWidget* parent, const QString& what);
