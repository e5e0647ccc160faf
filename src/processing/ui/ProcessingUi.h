#pragma once
// Small pieces the processing windows share: the link to their manual page and the messages to
// the main window.
#include <QString>

class CSurveyApp;
class QLabel;
class QWidget;

// A link label to <program root>/Help/<page>.html.
QLabel* NewProcessingHelpLink(const QString& text, const QString& page, QWidget* parent);
// Hands a WM_USER code (redraw, refresh project) to the main window, or without one to the slots
// that stand in for it.
void NotifyMainWindow(CSurveyApp* app, unsigned code);
