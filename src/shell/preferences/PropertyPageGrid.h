#pragma once
// "Grid": two projected-coordinate grids and a latitude/longitude grid drawn over the map (fields
// of the "globals" section). Loads on first show, stores on OK.
#include <array>

#include "shell/preferences/PropertyPage.h"

class CColorButton;
class CSurveyApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CPropertyPageGrid : public CPropertyPage {
public:
    explicit CPropertyPageGrid(CSurveyApp* app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnOK() override;

private:
    void EnableRules();

    struct GridControls {
        QComboBox* type = nullptr;
        QComboBox* lineType = nullptr;
        CColorButton* color = nullptr;
        QCheckBox* autoBox = nullptr;     // projected grids only
        QLineEdit* interval = nullptr;    // projected grids only
        QLabel* unit = nullptr;           // projected grids only
    };

    CSurveyApp* m_app;
    std::array<GridControls, 3> m_grids;
};
