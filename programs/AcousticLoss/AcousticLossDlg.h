#pragma once
// The sound absorption calculator's window: absorption of sound in sea water from frequency,
// temperature, depth, salinity and acidity (Francois and Garrison, 1982), in dB per metre and as
// the matching power factor per metre.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace acousticloss {

// Absorption in dB/km for f in kHz, T in degrees Celsius, D in metres, S in ppt and pH.
double Absorption(double f, double T, double D, double S, double pH);
// A number at the start of the text, as the C library reads one; 0 when there is none.
double LeadingNumber(const QString& text);

} // namespace acousticloss

class CAcousticLossDlg : public QDialog {
public:
    explicit CAcousticLossDlg(QWidget* parent = nullptr);

    void OnCalculate();
    void OnAbout();

private:
    QLineEdit* m_frequency = nullptr;    // 1000
    QLineEdit* m_temperature = nullptr;  // 1001
    QLineEdit* m_depth = nullptr;        // 1002
    QLineEdit* m_salinity = nullptr;     // 1003
    QLineEdit* m_acidity = nullptr;      // 1004
    QLabel* m_absorption = nullptr;      // 1005
    QLabel* m_powerFactor = nullptr;     // 1006
};
