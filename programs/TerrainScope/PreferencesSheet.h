#pragma once
// The viewer's preferences: "Display" (view mode, sizes, colours, background, amplification),
// "Lighting" (on/off, direction, pitch, light colour; shown at once, undone by Cancel) and
// "Colors" (the active colour set and its ranges). OK saves the settings file and the colour
// sets and announces the change to the view.
#include <QDialog>
#include <functional>

#include "foundation/SystemSettings.h"

class CColorSet;
class CListCtrlEx;
class CTerrainScopeApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;
class QTabWidget;

class CPreferencesSheet : public QDialog {
public:
    enum Page { kDisplay = 0, kLighting = 1, kColors = 2 };

    // notify delivers the options message (1124) to the view.
    CPreferencesSheet(CTerrainScopeApp* app, Page first, std::function<void()> notify, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_tabs; }
    QComboBox* ViewModeList() const { return m_viewMode; }
    QComboBox* PointSizeList() const { return m_pointSize; }
    QComboBox* LineWidthList() const { return m_lineWidth; }
    QCheckBox* ColorsCheck() const { return m_colors; }
    QCheckBox* InverseCheck() const { return m_inverse; }
    QLineEdit* AmplificationEdit() const { return m_amplification; }
    QCheckBox* LightingCheck() const { return m_lighting; }
    QSlider* DirectionSlider() const { return m_direction; }
    QSlider* PitchSlider() const { return m_pitch; }
    QComboBox* SetsList() const { return m_sets; }
    QTableWidget* RangesList() const { return m_ranges; }

    void SetBackgroundColour(COLORREF colour) { m_background = colour; }
    void SetDiffuseColour(COLORREF colour);
    // The up-down control of the amplification: a negative delta adds 1.
    void StepAmplification(int delta);

    void accept() override;
    void reject() override;

    // "Colors" page commands.
    void FillSets();
    void FillRanges();
    void OnAddRange();
    void OnDeleteRanges();
    void OnEditRange();
    void OnAutoRanges();
    void OnManageSets();

private:
    QWidget* BuildDisplayPage();
    QWidget* BuildLightingPage();
    QWidget* BuildColorsPage();
    void ActivateDisplay();
    void LeaveDisplay();
    void ActivateLighting();
    void StoreLighting();
    void EnableLightingControls(bool on);
    void UpdateSizeLists();
    void OnPageChanged(int index);
    CColorSet* ActiveSet() const;

    CTerrainScopeApp* m_app;
    std::function<void()> m_notify;
    QTabWidget* m_tabs;
    int m_current = -1;

    QComboBox* m_viewMode = nullptr;
    QComboBox* m_pointSize = nullptr;
    QComboBox* m_lineWidth = nullptr;
    QCheckBox* m_colors = nullptr;
    QCheckBox* m_inverse = nullptr;
    QPushButton* m_backgroundButton = nullptr;
    QLineEdit* m_amplification = nullptr;
    COLORREF m_background = 0;

    QCheckBox* m_lighting = nullptr;
    QSlider* m_direction = nullptr;
    QSlider* m_pitch = nullptr;
    QLabel* m_directionText = nullptr;
    QLabel* m_pitchText = nullptr;
    QPushButton* m_diffuseButton = nullptr;
    QList<QWidget*> m_lightingControls;
    COLORREF m_diffuse = 0xFFFFFFFF;
    CMatrix3dSettings m_remembered;
    bool m_lightingActivated = false;

    QComboBox* m_sets = nullptr;
    QTableWidget* m_ranges = nullptr;
    QList<QPushButton*> m_rangeButtons;
};
