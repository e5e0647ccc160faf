#pragma once
// "Distance and Bearing": the Distance tool's window. It shows the two ends of the measuring line
// (grid and geographic positions), the ellipsoidal distance, the initial bearing and the east and
// north parts of the way. Modeless and owned by the map view, which creates it on first use,
// feeds it the two positions and deletes it; Esc and the close box only hide it and put the map
// back into the Drag Map tool.
#include <QDialog>
#include <QString>

class QLabel;

class CDialogDistance : public QDialog {
public:
    enum { IDD = 354 };
    // Ids of the twelve texts.
    enum : int {
        IDC_FROM_NORTHING = 1084,
        IDC_FROM_EASTING = 1085,
        IDC_FROM_LATITUDE = 1086,
        IDC_FROM_LONGITUDE = 1087,
        IDC_TO_NORTHING = 1088,
        IDC_TO_EASTING = 1089,
        IDC_TO_LATITUDE = 1090,
        IDC_TO_LONGITUDE = 1091,
        IDC_DISTANCE = 1092,
        IDC_BEARING = 1093,
        IDC_X_OFFSET = 1220,
        IDC_Y_OFFSET = 1221,
    };

    explicit CDialogDistance(QWidget* parent = nullptr);

    // The two ends as WGS84 latitude and longitude in degrees.
    void SetFrom(double latitude, double longitude);
    void SetTo(double latitude, double longitude);
    // Computes and shows every text; without the settings store or the geodesy configuration the
    // texts keep what they show.
    void Recalculate();

    // The text shown under a control id (empty for an unknown id).
    QString Text(int id) const;
    QLabel* Label(int id) const;

    double fromLatitude = 0.0, fromLongitude = 0.0;
    double toLatitude = 0.0, toLongitude = 0.0;
    double fromNorthing = 0.0, fromEasting = 0.0;
    double toNorthing = 0.0, toEasting = 0.0;
    double distance = 0.0;   // metres
    double bearing = 0.0;    // degrees

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Saves the placement, puts the map back into Drag Map and hides the window.
    void Dismiss();

    bool m_initialised = false;
    QLabel* m_texts[12] = {};
};
