#pragma once
// "Project Waypoint": a new waypoint at a distance and bearing from a reference position (a
// project waypoint, the vessel or a typed position, shown as latitude and longitude or as grid
// northing and easting), computed on the WGS-84 ellipsoid, appended to the project's waypoints
// and handed to the waypoint editor.
#include <QDialog>

class CEditLatLon;
class CSurveyApp;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogProjectWaypoint : public QDialog {
public:
    explicit CDialogProjectWaypoint(CSurveyApp* app, QWidget* parent = nullptr);

    // The reference position (WGS-84 degrees) and the values, as the controls were last read.
    double ReferenceLatitude() const { return m_latitude; }
    double ReferenceLongitude() const { return m_longitude; }
    int DistanceUnit() const { return m_unit; }

    // Shows the reference, distance and bearing in the controls.
    void Show();
    void OnSelect();
    void OnGps();
    void OnGridMode();
    void OnProject();

private:
    // Takes the reference, distance and bearing from the controls.
    void ReadControls();
    bool GridMode() const;

    CSurveyApp* m_app;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_distance = 0.0;
    double m_bearing = 0.0;
    int m_unit = 9001;
    QLineEdit* m_waypoint = nullptr;
    CEditLatLon* m_first = nullptr;
    CEditLatLon* m_second = nullptr;
    // The position texts as Show wrote them: while they stand, the start position is kept.
    QString m_shownFirst;
    QString m_shownSecond;
    QLabel* m_firstLabel = nullptr;
    QLabel* m_secondLabel = nullptr;
    QLabel* m_unitLabel = nullptr;
    QCheckBox* m_grid = nullptr;
    QLineEdit* m_distanceEdit = nullptr;
    QLineEdit* m_bearingEdit = nullptr;
};
