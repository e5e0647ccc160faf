#pragma once
// "Distance and Azimuth": two WGS 84 positions with the ellipsoidal distance between them and the
// azimuths both ways. The caller sets the positions before the dialog runs; it only displays.
#include <QDialog>
#include <QString>

class QLineEdit;

class CDialogDistance : public QDialog {
public:
    explicit CDialogDistance(QWidget* parent = nullptr);

    // Decimal degrees: the "From" point and the "To" point.
    double firstLatitude = 0.0;
    double firstLongitude = 0.0;
    double secondLatitude = 0.0;
    double secondLongitude = 0.0;

    // Fills the seven read-only fields from the positions.
    void OnInitDialog();
    // The seven texts: From latitude and longitude, To latitude and longitude, distance, azimuth,
    // reverse azimuth.
    QString Text(int index) const;

    int exec() override;

private:
    QLineEdit* m_fields[7] = {};
};
