#pragma once
// "Sounding Display Options": how the map draws sounding sets (position fixes, track, depth or
// elevation values) in the "soundings" settings, and whether sounding sets are drawn at all (the
// visible flag of the project's sounding list). Stores on OK; the map reads it at its next redraw.
#include <QDialog>
#include <QList>

class CConfiguration;
class CSoundings;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDialogSoundingOptions : public QDialog {
public:
    enum { IDD = 646 };
    CDialogSoundingOptions(CConfiguration* config, CSoundings* soundings, QWidget* parent = nullptr);

    void accept() override;
    void UpdateControls();
    unsigned TrackColor() const { return m_trackColor; }

private:
    void Load();

    CConfiguration* m_config;
    CSoundings* m_soundings;
    QCheckBox* m_display;
    QCheckBox* m_positions;
    QCheckBox* m_track;
    QCheckBox* m_values;
    QCheckBox* m_inColor;
    QComboBox* m_fixShape;
    QComboBox* m_fixSize;
    QPushButton* m_trackColorButton;
    unsigned m_trackColor = 0xFF0000;
    QLineEdit* m_fontSize;
    QComboBox* m_fontUnits;
    QComboBox* m_resolution;
    QList<QWidget*> m_trackControls;
    QList<QWidget*> m_valueControls;
    QList<QWidget*> m_fixControls;
};
