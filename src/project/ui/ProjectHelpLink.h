#pragma once
// The link to the manual's page on projects shown by the project dialogs.
class QLabel;
class QWidget;

QLabel* NewProjectHelpLink(QWidget* parent);
