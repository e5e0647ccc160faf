#pragma once
// "Advanced Data Processing Options": gaps tolerated between records, sounding file size, the
// minimum fix quality for tide processing, matrix triangle limits and the bottom-loss offsets.
// Stores on its own OK.
#include <QDialog>
#include <cstdint>

#include "shell/preferences/PageServices.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
struct CAdvancedSettings;

class CDialogAdvanced : public QDialog {
public:
    explicit CDialogAdvanced(QWidget* parent = nullptr);
    CDialogAdvanced(const CPageServices& services, QWidget* parent = nullptr);

    void accept() override;
    // "Restore Defaults" after the user confirmed: the fields show the defaults, nothing is stored.
    void RestoreDefaults();
    // The library file name of the dual-frequency plug-in that the bottom-loss values are for.
    static const char* const DualFrequencyPlugin;

private:
    void Show(const CAdvancedSettings& a);

    CPageServices m_services;
    std::int32_t m_unit = 9001;
    QLineEdit* m_gapPosition;
    QLineEdit* m_gapSounding;
    QLineEdit* m_gapBottom;
    QLineEdit* m_gapMotion;
    QLineEdit* m_triangle;
    QLineEdit* m_distance;
    QLineEdit* m_lossHi;
    QLineEdit* m_lossLo;
    QLineEdit* m_records;
    QComboBox* m_fix;
    QCheckBox* m_crossing;
};
