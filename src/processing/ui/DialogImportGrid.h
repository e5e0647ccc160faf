#pragma once
// "Import Matrix...": grids an XYZ text file into a matrix of the project. The points are read in
// the chosen numeric locale, taken from the file's coordinate system into the map's and from the
// chosen height unit into the map's vertical unit, triangulated and gridded at the cell spacing,
// optionally clipped by project boundaries. The file goes to the project's Matrices folder and the
// matrix becomes a map layer. Reading, triangulation and filling run on a worker thread with a
// progress bar; Cancel stops a run and leaves no file.
#include <QTimer>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "canvas/ShapePolygon.h"
#include "canvas/ShapeVertex.h"
#include "geodesy/CoordSys.h"
#include "processing/Gridding.h"
#include "processing/XyzReader.h"
#include "processing/ui/ProcessingUi.h"

class CSurveyApp;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CDialogImportGrid : public CProcessingRunDialog {
public:
    enum {
        IDC_INPUT = 1179, IDC_PROJECTED = 1144, IDC_GEOGRAPHIC = 1145, IDC_FORMAT = 1012,
        IDC_X_FIELD = 1077, IDC_Y_FIELD = 1078, IDC_Z_FIELD = 1125, IDC_TIDE_FIELD = 1320,
        IDC_X_SPIN = 1667, IDC_Y_SPIN = 1668, IDC_Z_SPIN = 1669, IDC_TIDE_SPIN = 1670,
        IDC_NUMERIC = 1700, IDC_SELECT_NUMERIC = 1699, IDC_PROJECTION_TEXT = 1206, IDC_UNITS = 1083,
        IDC_SPACING = 1532, IDC_SPACING_UNIT = 1253, IDC_BOUNDARIES = 1418, IDC_INVERSE = 1676,
        IDC_VIEW = 1080, IDC_BROWSE = 1097, IDC_SELECT_PROJECTION = 1126, IDC_SELECT_BOUNDARIES = 1161,
        IDC_LINK = 1378,
    };
    static const char* const kNoInput;
    static const char* const kNoBoundaries;

    CDialogImportGrid(CSurveyApp* app, QWidget* parent = nullptr);
    ~CDialogImportGrid() override;

    void OnProjected();
    void OnGeographic();
    void OnBrowse();
    void OnView();
    void OnSelectNumericFormat();
    void OnSelectProjection();
    void OnSelectBoundaries();
    void UpdateProjectionText();
    // Checks the input and output and starts a run; the dialog closes when the run succeeds.
    void OnOK();
    // Stops a running run (the dialog stays open); closes the dialog otherwise.
    void OnCancel() override;

    bool IsRunning() const override { return m_step != Step::Idle; }
    // The output path of the last run.
    QString OutputPath() const { return m_output; }

private:
    enum class Step { Idle, Reading, Triangulating, Filling };
    // Reads the file and prepares the points (worker); sets m_loadResult.
    void LoadPoints();
    void OnTimer();
    void Finish(bool success);
    void FailRun(const QString& log, const QString& message);
    void AddMatrixLayer(std::unique_ptr<CGrid> grid);

    CSurveyApp* m_app;
    QLineEdit* m_input;
    QRadioButton* m_projected;
    QRadioButton* m_geographic;
    QComboBox* m_format;
    QSpinBox* m_fields[4];
    QLineEdit* m_numeric;
    QLabel* m_projectionText;
    QComboBox* m_units;
    QLineEdit* m_spacing;
    QLabel* m_spacingUnit;
    QLineEdit* m_boundaries;
    QCheckBox* m_inverse;
    QProgressBar* m_progress;
    QLabel* m_status;
    QPushButton* m_ok;
    QPushButton* m_cancel;

    int m_mode = CXyzReader::MODE_PROJECTED;
    CCoordSys m_coordSys;

    Step m_step = Step::Idle;
    QTimer m_timer;
    QString m_output;
    // The lines of the file the reader refused, told when the run ends ("2 lines refused: ...").
    QString m_refused;
    double m_spacingValue = 1.0;
    std::thread m_reader;
    std::atomic<bool> m_readerDone{false};
    std::atomic<bool> m_cancelRead{false};
    std::atomic<int> m_readProgress{0};
    int m_loadResult = 0;
    CXyzReader m_xyz;
    std::set<CShapeVertex> m_points;
    CShapePolygon m_clip;
    std::unique_ptr<CGriddingJob> m_job;
};
