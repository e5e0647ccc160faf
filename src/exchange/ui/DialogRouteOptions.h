#pragma once
// "Route Display Options": whether routes are shown (the route list's visible flag) and how they
// are drawn (the configuration's "route" record: labels, start blob, line width, blob and arrow
// sizes, colours, label font size and its unit). OK stores the record and saves config.xml;
// Cancel puts back the record as it was when the window opened.
#include <QDialog>
#include <QList>

#include "foundation/DisplaySettings.h"

class CConfiguration;
class CRoutes;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CDialogRouteOptions : public QDialog {
public:
    enum {
        IDD = 920,
        IDC_DISPLAY = 1719,
        IDC_LABELS = 1720,
        IDC_BLOB_AT_START = 1721,
        IDC_BLOB = 1017,
        IDC_FONT = 1179,
        IDC_ARROW = 1175,
        IDC_FONT_UNITS = 1083,
        IDC_TEXT_COLOR = 1718,
        IDC_LINE_COLOR = 1194,
        IDC_LINE_WIDTH = 1015,
        IDC_DEFAULTS = 1163,
    };
    CDialogRouteOptions(CConfiguration* config, CRoutes* routes, QWidget* parent = nullptr);

    void OnLoadDefaults();
    void accept() override;
    void reject() override;

private:
    void Load(const CRouteSettings& s);
    void UpdateControls();

    CConfiguration* m_config;
    CRoutes* m_routes;
    CRouteSettings m_backup;
    unsigned m_textColor = 0;
    unsigned m_lineColor = 0;
    QCheckBox* m_display = nullptr;
    QCheckBox* m_labels = nullptr;
    QCheckBox* m_blobAtStart = nullptr;
    QComboBox* m_blob = nullptr;
    QComboBox* m_arrow = nullptr;
    QComboBox* m_units = nullptr;
    QComboBox* m_width = nullptr;
    QLineEdit* m_font = nullptr;
    QPushButton* m_textButton = nullptr;
    QPushButton* m_lineButton = nullptr;
    QList<QWidget*> m_routeControls;
    QList<QWidget*> m_blobControls;
    QList<QWidget*> m_textControls;
};
