#pragma once
// "Area Calculation": the read-out window of the map's Area tool. While the user clicks the corners
// of a polygon it shows the length and bearing of the segment being drawn and the area and
// perimeter of the polygon closed from the last corner back to the first. Modeless and owned by
// the map view, which creates it on first use, hands it the measuring polyline and asks it to
// update after every change; Esc and the close box only hide it and put the map back into Drag Map.
#include <QDialog>
#include <QString>
#include <vector>

#include "map/ui/SurveyView.h"

class CShapePolyline;
class QLabel;

class CDialogArea : public QDialog, public IMapToolWindow {
public:
    enum { IDD = 559 };
    enum : int {
        IDC_LENGTH = 1254,
        IDC_LENGTH_UNIT = 1253,
        IDC_BEARING = 1168,
        IDC_BEARING_UNIT = 1225,
        IDC_AREA = 1125,
        IDC_AREA_UNIT = 1161,
        IDC_PERIMETER = 1078,
        IDC_PERIMETER_UNIT = 1269,
    };

    // What one update works out: lengths in metres, area in square metres, bearing in degrees.
    struct Values {
        double length = 0.0;
        double bearing = 0.0;
        double area = 0.0;
        double perimeter = 0.0;
    };
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };

    explicit CDialogArea(QWidget* parent = nullptr);

    // The polyline being measured (not owned; null for none).
    void SetSource(const CShapePolyline* polyline) { m_source = polyline; }
    // Recomputes and shows the four values; nothing without a polyline, a vertex or the unit table.
    void UpdateValues();

    // Plane measures of corners in metres (x east, y north): the closing edge belongs to the
    // perimeter; the segment is the one from the second-to-last corner to the last.
    static Values Plane(const std::vector<Point>& corners);
    // Ellipsoidal measures (WGS84) of corners as longitude (x) and latitude (y) in degrees.
    static Values Geodesic(const std::vector<Point>& corners);
    // The area text: no decimals from 1000 on, one from 100, two from 10, three below.
    static QString FormatArea(double area);

    QString Text(int id) const;

    // IMapToolWindow
    QWidget* Widget() override { return this; }
    void SetPolyline(const CShapePolyline* polyline) override { SetSource(polyline); }
    void Update(bool focus) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Dismiss();
    QLabel* Label(int id) const;

    const CShapePolyline* m_source = nullptr;
    int m_horizontalUnit = 9001;
    int m_areaUnit = 9910;   // square metre
    std::vector<QLabel*> m_texts;
};
