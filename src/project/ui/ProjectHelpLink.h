#pragma once
// The link to the manual's page on projects shown by the project dialogs.
#include <QString>

class QLabel;
class QWidget;

QLabel* NewProjectHelpLink(QWidget* parent);
// A link with the text to the manual's page <program root>/Help/<page>.html.
QLabel* NewProjectHelpLink(QWidget* parent, const QString& text, const QString& page);
