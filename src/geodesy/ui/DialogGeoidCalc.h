#pragma once
// "Geoid Calculator": the separation of a chosen geoid model at a position typed in (latitude and
// longitude, or northing and easting of the map grid), taken from the active vessel or found by
// address search, shown in the map grid's vertical unit with four decimals. The position and the
// model are kept in the profile section "Preferences\GeoidCalc"; the projected switch is the
// configuration's "globals" useProjection.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class CCfg;
class CConfiguration;
class CEditLatLon;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogGeoidCalc : public QDialog {
public:
    CDialogGeoidCalc(QWidget* parent = nullptr, CCfg* cfg = nullptr, CConfiguration* config = nullptr);
    ~CDialogGeoidCalc() override;

    // The active vessel's position (false without one) and the address search (false when
    // cancelled); both WGS84 degrees. Unset: the buttons do nothing.
    std::function<bool(double& latitude, double& longitude)> vesselPosition;
    std::function<bool(double& latitude, double& longitude, QWidget* parent)> findAddress;
    // The model chooser (the chosen model, or -1 when cancelled); unset: the model dialog.
    std::function<int(std::int32_t current, QWidget* parent)> selectGeoid;

    void SetModel(std::int32_t model);
    std::int32_t Model() const { return m_model; }
    void SetPosition(double latitude, double longitude);
    void OnCalculate();
    void OnSelect();
    void OnGps();
    void OnFindAddress();
    void OnProjectionToggled();

    CEditLatLon* LatitudeEdit() const { return m_lat; }
    CEditLatLon* LongitudeEdit() const { return m_lon; }
    QLineEdit* ResultText() const { return m_result; }
    QLabel* UnitText() const { return m_unit; }
    QLineEdit* ModelText() const { return m_modelName; }
    QCheckBox* ProjectedSwitch() const { return m_projected; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // "Find Address..." is offered only when an address search is wired.
    void showEvent(QShowEvent* event) override;

private:
    void ShowPosition();
    void ReadPosition();
    void SaveSettings();

    CCfg* m_cfg;
    CConfiguration* m_config;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    std::int32_t m_model = 0;
    std::int32_t m_unitId = 9001;
    int m_displayStyle = 0;

    QLabel* m_latLabel = nullptr;
    QLabel* m_lonLabel = nullptr;
    CEditLatLon* m_lat = nullptr;
    CEditLatLon* m_lon = nullptr;
    QCheckBox* m_projected = nullptr;
    QLineEdit* m_modelName = nullptr;
    QLineEdit* m_result = nullptr;
    QLabel* m_unit = nullptr;
    QPushButton* m_find = nullptr;
};
