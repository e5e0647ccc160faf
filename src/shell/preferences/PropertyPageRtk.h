#pragma once
// "RTK" page of the preferences: real-time tide from RTK heights (antenna height, geoid model and
// the two alternatives that bypass the geoid). Loads on first show and whenever it becomes the
// active tab, stores when it is left; a new or cleared geoid model empties the loaded geoid grid.
#include <cstdint>
#include <functional>

#include "shell/preferences/PageServices.h"
#include "shell/preferences/PropertyPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPropertyPageRtk : public CPropertyPage {
public:
    explicit CPropertyPageRtk(QWidget* parent = nullptr);
    CPropertyPageRtk(const CPageServices& services, QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;

    void Load();
    void Store();
    void UpdateControls();
    void OnClear();
    void OnSelect();

    std::int32_t SelectedModel() const { return m_model; }

    // The geoid model chooser: the chosen model id, or -1 when cancelled. Empty opens the
    // chooser by class name through the services (which may say it is not available yet).
    std::function<int(std::int32_t current, QWidget* parent)> selectGeoid;

private:
    void ShowModelName();

    CPageServices m_services;
    std::int32_t m_unit = 9001;
    std::int32_t m_model = 0;
    QCheckBox* m_enable;
    QCheckBox* m_useMsl;
    QCheckBox* m_useOrtho;
    QLineEdit* m_height;
    QLabel* m_unitLabel;
    QLineEdit* m_modelText;
    QPushButton* m_select;
    QPushButton* m_clear;
};
