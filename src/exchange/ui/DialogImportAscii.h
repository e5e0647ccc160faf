#pragma once
// "Import ASCII Data": points of a delimited text file become soundings, waypoints, a boundary, a
// matrix or the points of a route. The user picks the file, the object kind, the separator (or
// lets it be found), header lines and leading fields to skip, order and format of the two
// coordinate fields, the numeric locale, the file's coordinate system and the depth unit. On OK
// the points are read into the map's system, the object is built and the map is zoomed to the
// points; the window stays open with its settings when nothing could be read or built.
#include <QDialog>

#include "exchange/AsciiImport.h"
#include "project/Lifetime.h"

class CRoute;
class CSurveyApp;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CDialogImportAscii : public QDialog {
public:
    enum {
        IDC_FILE = 1077, IDC_BROWSE = 1097, IDC_VIEW = 1080, IDC_KIND = 1015, IDC_SEPARATOR = 1199,
        IDC_HEADER_LINES = 1078, IDC_HEADER_SPIN = 1357, IDC_SKIP_FIELDS = 1359, IDC_SKIP_SPIN = 1358,
        IDC_ORDER = 1175, IDC_FORMAT = 1017, IDC_NUMERIC = 1700, IDC_SELECT_NUMERIC = 1699,
        IDC_SELECT_PROJECTION = 1126, IDC_PROJECTION_TEXT = 1206, IDC_UNITS = 1083, IDC_UNITS_LABEL = 1160,
        IDC_LINK = 1378,
    };
    static const char* const kNoFile;
    static const char* const kNoVertices;

    // kind: EAsciiImportKind; route: the route whose points are appended to (not owned), or null.
    // The project may delete that route while the window waits on a modal step (a file choice, a
    // question): the window then imports nothing and closes.
    CDialogImportAscii(int kind, CRoute* route, CSurveyApp* app, QWidget* parent = nullptr);
    ~CDialogImportAscii() override;

    void OnBrowse();
    void OnView();
    void OnSelectNumericFormat();
    void OnSelectProjection();
    // Shows the depth unit row for soundings, boundaries and matrices only.
    void OnKindChanged();
    void OnOK();
    // Reads the points and builds the object; true when the object was built.
    bool Import();

    // What the last import read (its points are emptied after every attempt).
    const CAsciiDataImport& LastRun() const { return m_import; }
    const CCoordSys& InputCoordSys() const { return m_input; }

private:
    void UpdateProjectionText();
    // True when the window was opened for a route that the project has deleted since; the window
    // is then closed (once, with a log line).
    bool RouteGone();

    CSurveyApp* m_app;
    CLifetimeWatch<CRoute> m_route;
    bool m_forRoute;
    bool m_routeGoneTold = false;
    CCoordSys m_input;
    CAsciiDataImport m_import;
    QLineEdit* m_file;
    QComboBox* m_kind;
    QComboBox* m_separator;
    QLineEdit* m_headerLines;
    QLineEdit* m_skipFields;
    QComboBox* m_order;
    QComboBox* m_format;
    QLineEdit* m_numeric;
    QLabel* m_projectionText;
    QLabel* m_unitsLabel;
    QComboBox* m_units;
    QPushButton* m_ok;
};
