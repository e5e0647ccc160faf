#pragma once
// What the display option windows of recorded data (raw data, sounding sets) have in common: their
// option lists, the swatch of the track colour and which controls are enabled.
#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QPushButton;
class QWidget;

// A list of texts with their stored values, named by the control id, the first entry selected;
// sorted by text when asked.
QComboBox* NewDisplayOptionList(int id, std::initializer_list<std::pair<QString, int>> entries, bool sorted = false);
// Selects the entry carrying the value; the selection stays when none does.
void SelectDisplayOption(QComboBox* list, int value);
// Paints the button in the colour (a COLORREF: red in the low byte).
void ShowColorSwatch(QPushButton* button, unsigned colorRef);
// Lets the user pick the colour of the swatch; the colour and the swatch change when one is chosen.
void PickSwatchColor(QPushButton* button, unsigned& colorRef, QWidget* parent);
// The "Track" group: its switch (named by trackId) and the track colour swatch, which are also
// the controls that follow the switch.
QGroupBox* NewTrackGroup(int trackId, QCheckBox*& track, QPushButton*& colorButton, QList<QWidget*>& trackControls);
// The OK and Cancel buttons, accepting and rejecting the dialog, with a "Colors..." button beside
// them, added to the layout; returns the "Colors..." button.
QPushButton* AddColorsAndOkCancel(QBoxLayout* layout, QDialog* dialog);
// The three switches follow the display box; each group of controls follows the display box and
// its own switch.
void EnableDisplayOptionControls(const QCheckBox* display, QCheckBox* positions, QCheckBox* track, QCheckBox* values,
                                 const QList<QWidget*>& fixControls, const QList<QWidget*>& trackControls,
                                 const QList<QWidget*>& valueControls);
