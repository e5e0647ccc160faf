#pragma once
// "Apply Position Offset": one horizontal shift, as easting and northing offsets (mode 1) or as a
// distance and an angle clockwise from grid north (mode 2).
#include <QDialog>

class CSurveyApp;
class QLabel;
class QLineEdit;
class QRadioButton;

class CDialogPositionOffset : public QDialog {
public:
    enum { IDD = 838 };
    enum : int {
        IDC_EASTING = 1077,
        IDC_NORTHING = 1078,
        IDC_ANGLE = 1125,
        IDC_MODE_XY = 1144,
        IDC_MODE_POLAR = 1145,
        IDC_DISTANCE_UNIT = 1161,
        IDC_CLEAR = 1196,
        IDC_NORTHING_UNIT = 1225,
        IDC_EASTING_UNIT = 1253,
        IDC_DISTANCE = 1254,
    };

    explicit CDialogPositionOffset(CSurveyApp* app, QWidget* parent = nullptr);

    int Mode() const { return m_mode; }
    void SetMode(int mode);
    // Adds the shift entered to (dx, dy); meaningful after OK.
    void GetOffset(double& dx, double& dy) const;

    void accept() override;

private:
    void OnClear();

    int m_mode = 1;
    double m_easting = 0.0;
    double m_northing = 0.0;
    double m_distance = 0.0;
    double m_angle = 0.0;
    QRadioButton* m_xy;
    QRadioButton* m_polar;
    QLineEdit* m_eastingEdit;
    QLineEdit* m_northingEdit;
    QLineEdit* m_distanceEdit;
    QLineEdit* m_angleEdit;
    QList<QWidget*> m_xyWidgets;
    QList<QWidget*> m_polarWidgets;
};
