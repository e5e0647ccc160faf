#pragma once
// Small pieces shared by the map dialogs: the documentation link, the OK/Cancel row, the current
// colour set of a list.
#include <QString>

class CColorSet;
class CColorSets;
class QDialog;
class QDialogButtonBox;
class QLabel;
class QWidget;

namespace mapui {

// A link (resource 1378) to a page of the online manual, showing the text.
QLabel* HelpLink(const QString& text, const QString& page, QWidget* parent);
// OK (named "1") and Cancel ("2") wired to the dialog's accept and reject; okOnly leaves Cancel out.
QDialogButtonBox* OkCancel(QDialog* dialog, bool okOnly = false);
// The selected set of the list; when none is selected the first set becomes the selected one.
// Null for a missing or empty list.
CColorSet* CurrentSet(CColorSets* list);

} // namespace mapui
