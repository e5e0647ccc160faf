#pragma once
// "Raw Data Display Options": how the map draws recorded raw data (positions, track, values) in
// the "rawData" settings, and whether the project's raw data is drawn at all (the visible flag
// of the raw data file list). Stores on OK; the map picks it up at its next redraw.
#include <QDialog>
#include <functional>

class CConfiguration;
class CRawDataFiles;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDialogRawDataOptions : public QDialog {
public:
    CDialogRawDataOptions(CConfiguration* config, CRawDataFiles* files, QWidget* parent = nullptr);

    void accept() override;
    void UpdateControls();

    // Opens a dialog of another window by class name ("CDialogColors"); empty tells the user the
    // window is not available yet.
    std::function<int(const QString& className, const QString& what, QWidget* parent)> runDialog;

private:
    void Load();

    CConfiguration* m_config;
    CRawDataFiles* m_files;
    QCheckBox* m_display;
    QCheckBox* m_positions;
    QCheckBox* m_track;
    QCheckBox* m_values;
    QCheckBox* m_inColor;
    QCheckBox* m_elevations;
    QPushButton* m_trackColorButton;
    unsigned m_trackColor = 0xFF0000;
    QComboBox* m_fixShape;
    QLineEdit* m_fixSize;
    QComboBox* m_fixUnits;
    QLineEdit* m_fontSize;
    QComboBox* m_fontUnits;
    QComboBox* m_resolution;
    QList<QWidget*> m_trackControls;
    QList<QWidget*> m_valueControls;
    QList<QWidget*> m_fixControls;
};
