#pragma once
// "Layer properties and display options": a layer's file, kind, format and metadata, and sliders
// for its opacity and brightness that change the layer (and the map) while they move. OK and
// Cancel only close: the layer keeps what the sliders set.
//
// The dialog holds the layer by its path and looks it up in the list at every use: a job that adds
// a map of the same path replaces (deletes) the listed layer while the dialog is open.
#include <QDialog>
#include <QString>

class CLayer;
class CLayers;
class QLabel;
class QSlider;
class QTreeWidget;

class CDialogLayer : public QDialog {
public:
    // layers: the list the drawing-order button works on (the map context's when null).
    explicit CDialogLayer(CLayer* layer, QWidget* parent = nullptr, CLayers* layers = nullptr);

    QTreeWidget* PropertyGrid() const { return m_grid; }
    QSlider* OpacitySlider() const { return m_opacity; }
    QSlider* BrightnessSlider() const { return m_brightness; }
    QLabel* OpacityText() const { return m_opacityText; }
    QLabel* BrightnessText() const { return m_brightnessText; }

    // Takes both sliders into the layer, shows the values and asks for a map redraw.
    void OnSliderMoved();
    // The layer of the dialog's path in the list now (null when it has left the list).
    CLayer* Layer() const;

private:
    QString m_path;
    bool m_given;   // a layer was given (its path may be empty)
    CLayers* m_layers;
    QTreeWidget* m_grid;
    QSlider* m_opacity;
    QSlider* m_brightness;
    QLabel* m_opacityText;
    QLabel* m_brightnessText;
};
