#pragma once
// "Matrix Display Options": whether matrices are drawn, as coloured raster, as values or both,
// and how the values look. Stores on OK.
#include <QDialog>
#include <cstdint>

#include "shell/preferences/PageServices.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CDialogMatrixOptions : public QDialog {
public:
    explicit CDialogMatrixOptions(QWidget* parent = nullptr);
    CDialogMatrixOptions(const CPageServices& services, QWidget* parent = nullptr);

    void accept() override;
    void UpdateControls();

private:
    void Load();

    CPageServices m_services;
    std::int32_t m_unit = 9001;
    QCheckBox* m_display;
    QCheckBox* m_colors;
    QCheckBox* m_text;
    QCheckBox* m_textColor;
    QComboBox* m_resolution;
    QLineEdit* m_fontSize;
    QComboBox* m_fontUnits;
    QLineEdit* m_intervalX;
    QLineEdit* m_intervalY;
    QList<QWidget*> m_textControls;
};
