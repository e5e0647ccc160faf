/*
 * Builds and drives the controls that display option windows share. The builders create widgets
 * without a parent and put them into layouts, which hand them to the window; pointers the caller
 * needs later come back as return values or through reference parameters. Colours travel as packed
 * numbers with red in the low byte and are turned into QColor only for painting and picking.
 * Nothing is stored here: the windows keep the values and call these functions when loading and on
 * clicks.
 */
#include "acquisition/ui/DisplayOptionControls.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "acquisition/ui/DialogText.h"

namespace {

QColor ColorOfRef(unsigned c)
{
    // Qt's own packed colours have red and blue the other way round, so the bytes are taken apart
    // by hand: 0xFF0000 gives red 0, green 0, blue 255, which is blue.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

QComboBox* NewDisplayOptionList(int id, std::initializer_list<std::pair<QString, int>> entries, bool sorted)
{
    auto* list = dlgtext::Named(new QComboBox, id);
    for (const auto& [text, value] : entries)
        list->addItem(text, value);
    // Sorting moves the data along with the text, so entries must be found by value afterwards and
    // not by the order they were given in.
    if (sorted)
        list->model()->sort(0);
    // The first entry added became current and stays so when sorting moves it; this puts the
    // selection back on the top row.
    list->setCurrentIndex(0);
    return list;
}

void SelectDisplayOption(QComboBox* list, int value)
{
    // findData() gives -1 for an unknown value, and passing that on would leave the list with no
    // selection.
    const int index = list->findData(value);
    if (index >= 0)
        list->setCurrentIndex(index);
}

void ShowColorSwatch(QPushButton* button, unsigned colorRef)
{
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid gray; }").arg(ColorOfRef(colorRef).name()));
}

void PickSwatchColor(QPushButton* button, unsigned& colorRef, QWidget* parent)
{
    const QColor chosen = QColorDialog::getColor(ColorOfRef(colorRef), parent);
    // A cancelled colour dialog returns an invalid colour; the caller's value and the swatch then
    // stay as they are.
    if (!chosen.isValid())
        return;
    // Reverse of ColorOfRef(): red 255, green 128, blue 0 packs to 0x0080FF.
    colorRef = static_cast<unsigned>(chosen.red()) | (static_cast<unsigned>(chosen.green()) << 8) |
               (static_cast<unsigned>(chosen.blue()) << 16);
    ShowColorSwatch(button, colorRef);
}

QGroupBox* NewTrackGroup(int trackId, QCheckBox*& track, QPushButton*& colorButton, QList<QWidget*>& trackControls)
{
    auto* group = new QGroupBox(QStringLiteral("Track"));
    auto* grid = new QGridLayout(group);
    track = dlgtext::Named(new QCheckBox(QStringLiteral("Display GPS track")), trackId);
    grid->addWidget(track, 0, 0, 1, 2);
    auto* colorLabel = new QLabel(QStringLiteral("Track color:"));
    // The number is fixed, unlike trackId, so a window should hold one such group if the button is
    // to be found by it.
    colorButton = dlgtext::Named(new QPushButton, 1194);
    colorButton->setFixedWidth(60);
    grid->addWidget(colorLabel, 1, 0);
    grid->addWidget(colorButton, 1, 1);
    trackControls = {colorLabel, colorButton};
    return group;
}

QPushButton* AddColorsAndOkCancel(QBoxLayout* layout, QDialog* dialog)
{
    auto* colors = dlgtext::Named(new QPushButton(QStringLiteral("Colors...")), 1250);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The action role neither accepts nor rejects, so a click leaves the dialog open and the
    // caller connects its own handler.
    buttons->addButton(colors, QDialogButtonBox::ActionRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return colors;
}

void EnableDisplayOptionControls(const QCheckBox* display, QCheckBox* positions, QCheckBox* track, QCheckBox* values,
                                 const QList<QWidget*>& fixControls, const QList<QWidget*>& trackControls,
                                 const QList<QWidget*>& valueControls)
{
    // Only enabled states change, never check marks. With the display box off and the track box
    // on, the swatch is greyed out, and it returns as soon as the display box is checked again.
    const bool all = display->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(positions), static_cast<QWidget*>(values), static_cast<QWidget*>(track)})
        w->setEnabled(all);
    for (QWidget* w : trackControls)
        w->setEnabled(all && track->isChecked());
    for (QWidget* w : valueControls)
        w->setEnabled(all && values->isChecked());
    for (QWidget* w : fixControls)
        w->setEnabled(all && positions->isChecked());
}
