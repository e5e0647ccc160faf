#pragma once
// "Ping Data": every value of one sounding record, with its two corrected depths editable. Opened
// for an existing record by the sounding editor and for a new record by the map view; the caller
// decides what OK means (an undo step, adding the record to a set). The dialog writes only the
// two depths and the setting that shows positions as easting and northing.
#include <QDialog>
#include <QString>

struct CSoundingRecord;
class CSounding;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDialogPing : public QDialog {
public:
    enum { IDD = 637 };
    enum : int {
        IDC_SOUNDING = 1441,
        IDC_DATE = 1344,
        IDC_TIME = 1320,
        IDC_DEPTH_LO = 1454,
        IDC_DEPTH_HI = 1455,
        IDC_TIDE = 1077,
        IDC_DRAFT = 1078,
        IDC_HEAVE = 1491,
        IDC_PITCH = 1125,
        IDC_ROLL = 1488,
        IDC_SV_LO = 1489,
        IDC_SV_HI = 1490,
        IDC_LONGITUDE = 1023,
        IDC_LATITUDE = 1022,
        IDC_SPEED = 1308,
        IDC_HEADING = 1417,
        IDC_ELLIPSOID = 1418,
        IDC_ORTHOMETRIC = 1578,
        IDC_MSL = 1504,
        IDC_VALUE1 = 1426,
        IDC_VALUE2 = 1424,
        IDC_VALUE3 = 1425,
        IDC_GRID = 1098,
        IDC_BOTTOM = 1420,
    };

    // The record is changed on OK (and on a switch of the check box); the set gives the name.
    CDialogPing(CSoundingRecord* record, const CSounding* sounding, QWidget* parent = nullptr);

    // Speed stored in km/h in the configured unit (0 mph, 1 km/h, 2 knots, 3 m/s) and its label.
    static double SpeedIn(double kmh, int unit);
    static QString SpeedLabel(int unit);
    // A depth text as stored: "N/A" is no depth; other text that is not a number gives 0.
    static double ParseDepth(const QString& text);

    QLineEdit* Field(int id) const;
    QLabel* Caption(int id) const;
    QCheckBox* GridBox() const { return m_grid; }
    QPushButton* BottomButton() const { return m_bottom; }

    void accept() override;

private:
    void ShowValues();
    void TakeDepths();
    void SetGrid(bool grid);

    CSoundingRecord* m_record;
    const CSounding* m_sounding;
    bool m_gridCoordinates = false;
    QCheckBox* m_grid = nullptr;
    QPushButton* m_bottom = nullptr;
};
