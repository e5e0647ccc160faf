#pragma once
// The coordinate calculator's main window: a source and a destination system (a map datum, or a
// map grid with its datum) picked from geo.db, one point typed on the source side and converted
// to the destination side, geographic positions in three text formats, swap, a web-map link, the
// distance between the two points, and the whole state in a 72-byte ".ccc" file ("current.ccc"
// in the user's data folder is read when the window opens and written when it closes).
//
// Controls carry their numbers as object names ("1015" is Transform, "1021" the source latitude's
// degrees field, ...).
#include "PositionDesk/GeoTableEditor.h"
#include <QDialog>
#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>

class CPositionDeskApp;
class CWzdSheet;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;

// The ".ccc" record: six little-endian int32 and six little-endian float64, 72 bytes.
struct SCalculatorConfig {
    std::int32_t sourceDatum = 0;
    std::int32_t destinationDatum = 0;
    std::int32_t sourceGrid = 0;
    std::int32_t destinationGrid = 0;
    std::int32_t sourceFormat = 3;
    std::int32_t destinationFormat = 3;
    double sourceLatitude = 0.0;        // or northing
    double sourceLongitude = 0.0;       // or easting
    double sourceAltitude = 0.0;
    double destinationLatitude = 0.0;
    double destinationLongitude = 0.0;
    double destinationAltitude = 0.0;

    static constexpr int kSize = 72;
    QByteArray Encode() const;
    // False when fewer than 72 bytes are given.
    bool Decode(const QByteArray& bytes);
};

class CPositionDeskDlg : public QDialog {
public:
    explicit CPositionDeskDlg(CPositionDeskApp& app, QWidget* parent = nullptr);
    ~CPositionDeskDlg() override;

    // Formats: 0 projected (the side has a grid), 1 "dd.dddd", 2 "dd mm.mmm", 3 "dd mm ss.ss".
    enum Side { Source = 0, Destination = 1 };

    // Restores "current.ccc" and arranges the window.
    void OnInitDialog();

    // Rows: the latitude (or northing) and longitude (or easting) of a side.
    double GetSourceLatitude() { return GetRow(Source, 0); }
    double GetSourceLongitude() { return GetRow(Source, 1); }
    double GetDestinationLatitude() { return GetRow(Destination, 0); }
    double GetDestinationLongitude() { return GetRow(Destination, 1); }
    void SetSourceLatitude(double v) { SetRow(Source, 0, v); }
    void SetSourceLongitude(double v) { SetRow(Source, 1, v); }
    void SetDestinationLatitude(double v) { SetRow(Destination, 0, v); }
    void SetDestinationLongitude(double v) { SetRow(Destination, 1, v); }

    // The ".ccc" files. Load shows a message when a user file cannot be opened (never for
    // "current.ccc"); a short file changes nothing. Save shows a message when it cannot write.
    void LoadConfiguration(const QString& path);
    void SaveConfiguration(const QString& path);
    void UpdateLayout();

    // Commands.
    void OnTransform();
    void OnSwap();
    void OnClear();
    void OnSelectGrid(int side);
    void OnSelectDatum(int side);
    void OnFormat(int side, int format);
    void ShowInWebMap(int side);
    void OnCalculateDistance();
    void OnSaveConfigurationFile();
    void OnLoadConfigurationFile();
    void OnAbout();
    // Runs the editor of a geo.db table as a manager.
    void OnManage(CGeoTableEditor::Table table);
    // Opens the batch conversion wizard with the window's two systems.
    void OnBatch();

    // State.
    std::int32_t DatumId(int side) const { return m_datum[side]; }
    std::int32_t GridId(int side) const { return m_grid[side]; }
    int Format(int side) const { return m_format[side]; }

    // Pickers: the grid picker gets the current grid and gives the chosen grid and its datum; the
    // datum picker gets and gives a datum. False for Cancel.
    std::function<bool(std::int32_t& grid, std::int32_t& datum)> selectGrid;
    std::function<bool(std::int32_t& datum)> selectDatum;
    // Called with the batch wizard before it runs (tests).
    std::function<void(CWzdSheet&)> prepareBatch;
    // Opens a link in the user's browser.
    std::function<void(const QUrl&)> openUrl;

    // The coordinate rows' places and widths in pixels are the layout's times this scale.
    static constexpr double kLayoutScale = 1.25;

    // The address of the web map in front of "maps?q=<latitude>,<longitude>".
    static const char* const kWebMapAddress;

    void done(int result) override;

private:
    struct SideWidgets {
        QGroupBox* box = nullptr;
        QLineEdit* gridName = nullptr;
        QLineEdit* datumName = nullptr;
        QPushButton* selectGrid = nullptr;
        QPushButton* selectDatum = nullptr;
        QRadioButton* formats[3] = {};   // dd.dddd, dd mm.mmm, dd mm ss.ss
        QLabel* rowLabels[2] = {};
        QLineEdit* fields[2][4] = {};    // per row: degrees, minutes, seconds, hemisphere
        QLabel* units[2] = {};
        QLineEdit* altitude = nullptr;
        QPushButton* map = nullptr;
    };

    double GetRow(int side, int row);
    void SetRow(int side, int row, double value);
    double GetAltitude(int side) const;
    void SetAltitude(int side, double value);
    void RefreshNames(int side);
    void RefreshUnits(int side);
    void ArrangeSide(int side);
    void BuildSide(int side, QWidget* parent, int x);
    void BuildMenu();
    bool PickGrid(std::int32_t& grid, std::int32_t& datum);
    bool PickDatum(std::int32_t& datum);
    void Information(const QString& text);

    CPositionDeskApp& m_app;
    std::array<std::int32_t, 2> m_datum{0, 0};
    std::array<std::int32_t, 2> m_grid{0, 0};
    std::array<int, 2> m_format{3, 3};
    SideWidgets m_side[2];
    QMenuBar* m_menu = nullptr;
    QLabel* m_information = nullptr;
    bool m_closing = false;
};
