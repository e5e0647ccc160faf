#pragma once
// "Map": how the vessel is drawn on the moving map (distance rings, course line, vessel file and
// colour) and four map-wide switches plus the background colour. The vessel values belong to the
// first vessel. Loads on first show and on each activation, stores on OK.
#include "shell/preferences/PropertyPage.h"

class CColorButton;
class CSurveyApp;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class CPropertyPageMovingMap : public CPropertyPage {
public:
    explicit CPropertyPageMovingMap(CSurveyApp* app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnSetActive() override;
    void OnOK() override;

    // The chosen vessel file with ".xml" appended unless its lower-cased form holds it already.
    static QString WithXmlExtension(const QString& path);

    // Spin clicks: up adds 1, down subtracts 1 (ring count 0..9, line width 0 or more).
    void SpinRings(bool up);
    void SpinLineWidth(bool up);
    // Starts the vessel designer with the file text as its one argument.
    void OnEditor();
    // Sets the file text as the file chooser would.
    void SetChosenFile(const QString& path);

private:
    void Load();
    void EnableRules();

    CSurveyApp* m_app;
    std::int32_t m_unit = 9001;
    QLineEdit* m_rings = nullptr;        // 1691
    QLineEdit* m_interval = nullptr;     // 1077
    QLabel* m_intervalLabel = nullptr;
    QLabel* m_unitLabel = nullptr;       // 1253
    QLabel* m_ringColorLabel = nullptr;
    CColorButton* m_ringColor = nullptr; // 1178
    QLineEdit* m_lineWidth = nullptr;    // 1422
    QLabel* m_lineColorLabel = nullptr;
    CColorButton* m_lineColor = nullptr; // 1421
    QCheckBox* m_scale = nullptr;        // 1164
    QCheckBox* m_lowFreq = nullptr;      // 1689
    QCheckBox* m_north = nullptr;        // 1193
    QCheckBox* m_reversed = nullptr;     // 1165
    CColorButton* m_back = nullptr;      // 1192
    QLineEdit* m_file = nullptr;         // 1349
    CColorButton* m_shapeColor = nullptr;// 1194
};
