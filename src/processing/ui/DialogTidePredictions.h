#pragma once
// "Tide Predictions": the astronomical tide of one tidal station of the geodesy database for one
// day. The user picks a date, a country and a station; the dialog draws the day's curve (49 levels,
// every half hour, in metres above the chart datum) and saves the day as a tide file of 97 levels
// every quarter of an hour for the reduction of soundings.
//
// The station's datum level (dblLevel) is kept in metres in the database; the Datum box shows it
// in the station's unit. The constituents' amplitudes are kept in the station's unit (feet for the
// stations of the public harmonics files): their sum is turned into metres before the datum is
// added, for the curve and the tide file alike. Midnight is that of the chosen date in the
// computer's time zone, with the daylight-saving time of that date.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/UnitConverter.h"
#include "processing/TidePredictor.h"

class CCfg;
class CMFCGraph;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogTidePredictions : public QDialog {
public:
    enum {
        IDC_FRAME = 1265, IDC_GRAPH = 1285, IDC_DATE = 1238, IDC_COUNTRY = 1212, IDC_STATION = 1312,
        IDC_DATUM = 1077, IDC_UNIT = 1160, IDC_TIME_ZONE = 1078, IDC_STATIONS = 1383, IDC_SAVE = 1166,
        IDC_LINK = 1378,
    };
    static const char* const kSection;
    static const char* const kHelpText;
    // Opens the tidal station manager for a station (0 when the database has none yet, so that the
    // first can be added); 1 when it ended with OK. Unset, the "Tidal Stations..." button opens
    // nothing.
    static std::function<int(QWidget* parent, std::int32_t station)> stationManager;

    CDialogTidePredictions(CCfg* cfg, QWidget* parent = nullptr);
    ~CDialogTidePredictions() override;

    void OnCountryChanged();
    void OnStationChanged();
    void OnDateChanged();
    void OnStations();
    void OnSave();
    void OnOK();
    // Draws the day's curve of the selected station.
    void UpdateCurve();

    std::int32_t SelectedCountry() const;
    std::int32_t SelectedStation() const;
    // Seconds since 1970 (UTC) of the local midnight that starts the chosen date.
    std::int64_t DayStart() const;
    CMFCGraph* Graph() const { return m_graph; }
    // Fills the constituent list for a station and takes the unit of its amplitudes; true when at
    // least one row matched a constituent and that unit is a length.
    bool LoadStationConstituents(std::int32_t station);
    // The level in metres (datum added) at a time, from the constituents loaded last.
    double LevelAt(std::int64_t time) const;

private:
    void FillCountries();
    void FillStations();
    void ReadStationProperties();
    void UpdateStationsButton();
    double DatumMetres() const;
    double OffsetHours() const;
    // The one level of the window: the constituents' sum turned from the station's unit into
    // metres, then the datum in metres added.
    double Level(const CTidePredictor& predictor, std::int64_t time, double offset, double datumMetres) const;

    CCfg* m_cfg;
    CUnitConverter m_unitNames;
    CTideConstituents m_constituents;
    std::int32_t m_constituentUnits = 9001; // of the amplitudes loaded last
    std::int32_t m_preferredCountry = 1172;
    std::int32_t m_preferredStation = 29;
    std::int32_t m_units = 9001;
    bool m_filling = false;

    QDateEdit* m_date = nullptr;
    QComboBox* m_country = nullptr;
    QComboBox* m_station = nullptr;
    QLineEdit* m_datum = nullptr;
    QLabel* m_unit = nullptr;
    QLineEdit* m_timeZone = nullptr;
    QPushButton* m_stations = nullptr;
    QPushButton* m_save = nullptr;
    CMFCGraph* m_graph = nullptr;
};
