#pragma once
// How cross sections and boundaries are drawn on the map: "Section Display Options" edits the
// configuration's "sections" record and the section list's visibility, "Boundary Display Options"
// the "boundaries" record and the boundary list's visibility. OK stores the record and saves
// config.xml; Cancel puts back the record as it was when the window opened.
#include <QDialog>
#include <QList>

#include "foundation/DisplaySettings.h"

class CAreas;
class CConfiguration;
class CSections;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDialogSectionOptions : public QDialog {
public:
    enum {
        IDC_LABELS = 1720,
        IDC_BLOB = 1017,
        IDC_FONT = 1179,
        IDC_ARROW = 1175,
        IDC_FONT_UNITS = 1083,
        IDC_TEXT_COLOR = 1718,
        IDC_LINE_COLOR = 1752,
        IDC_LINE_WIDTH = 1015,
        IDC_DISPLAY = 1751,
        IDC_DEFAULTS = 1006,
    };
    CDialogSectionOptions(CConfiguration* config, CSections* sections, QWidget* parent = nullptr);

    void OnLoadDefaults();
    void accept() override;
    void reject() override;

private:
    void Load(const CSectionsSettings& s);
    void UpdateControls();

    CConfiguration* m_config;
    CSections* m_sections;
    CSectionsSettings m_backup;
    unsigned m_textColor = 0;
    unsigned m_lineColor = 0;
    QCheckBox* m_display = nullptr;
    QCheckBox* m_labels = nullptr;
    QComboBox* m_blob = nullptr;
    QComboBox* m_arrow = nullptr;
    QComboBox* m_units = nullptr;
    QComboBox* m_width = nullptr;
    QLineEdit* m_font = nullptr;
    QPushButton* m_textButton = nullptr;
    QPushButton* m_lineButton = nullptr;
    QList<QWidget*> m_shapeControls;
    QList<QWidget*> m_textControls;
};

class CDialogBoundaryOptions : public QDialog {
public:
    enum {
        IDC_BOUNDARY_COLOR = 1756,
        IDC_SHORELINE_COLOR = 1757,
        IDC_LINE_WIDTH = 1015,
        IDC_POINT_SIZE = 1017,
        IDC_POINTS = 1753,
        IDC_DISPLAY = 1754,
        IDC_DEFAULTS = 1006,
    };
    CDialogBoundaryOptions(CConfiguration* config, CAreas* areas, QWidget* parent = nullptr);

    void OnLoadDefaults();
    void accept() override;
    void reject() override;

private:
    void Load(const CBoundariesSettings& s);
    void UpdateControls();

    CConfiguration* m_config;
    CAreas* m_areas;
    CBoundariesSettings m_backup;
    unsigned m_boundaryColor = 0;
    unsigned m_shorelineColor = 0;
    QCheckBox* m_display = nullptr;
    QCheckBox* m_points = nullptr;
    QComboBox* m_width = nullptr;
    QComboBox* m_size = nullptr;
    QPushButton* m_boundaryButton = nullptr;
    QPushButton* m_shorelineButton = nullptr;
    QList<QWidget*> m_lineControls;
    QList<QWidget*> m_pointControls;
};
