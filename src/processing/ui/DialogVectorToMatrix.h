#pragma once
// "Convert to matrix" of a drawing map layer: the polylines with heights on the chosen drawing
// layers, and the vertices of chosen boundaries with heights, are triangulated and gridded into a
// matrix file that is then loaded as a map layer. Gridding runs on a worker thread with a
// progress bar; Cancel stops a run and leaves no file.
#include <QTimer>
#include <map>
#include <memory>
#include <set>

#include "canvas/ShapePolygon.h"
#include "canvas/ShapeVertex.h"
#include "map/readers/FileDxfLayer.h"
#include "processing/Gridding.h"
#include "processing/ui/ProcessingUi.h"

class CLayer;
class CSurveyApp;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class CDialogVectorToMatrix : public CProcessingRunDialog {
public:
    enum {
        IDD = 533, IDC_LAYERS = 1363, IDC_SELECT_ALL = 1332, IDC_SELECT_NONE = 1174, IDC_SPACING = 1078,
        IDC_SPACING_UNIT = 1160, IDC_BOUNDARIES = 1125, IDC_OUTPUT = 1179, IDC_SELECT_BOUNDARIES = 1126,
        IDC_BROWSE = 1097, IDC_LINK = 1378, IDC_ADVANCED = 1443,
    };
    static const char* const kNoOutput;
    static const char* const kNoBoundaries;
    static const char* const kSection;

    // drawingPath: the file of the map layer the window was opened for.
    CDialogVectorToMatrix(CSurveyApp* app, const QString& drawingPath, QWidget* parent = nullptr);
    ~CDialogVectorToMatrix() override;

    void OnSelectAll();
    void OnSelectNone();
    void OnSelectBoundaries();
    void OnBrowse();
    void OnAdvancedOptions();
    void OnOK();
    void OnCancel() override;
    bool IsRunning() const override { return m_job != nullptr; }

private:
    void LoadDrawingLayers();
    void LoadSettings();
    int BuildClipPolygon();
    int CollectPoints();
    void OnTimer();
    void EndRun(bool success);
    void Status(const QString& text);

    CSurveyApp* m_app;
    QString m_drawingPath;
    std::unique_ptr<CLayer> m_drawing;
    std::map<QString, CFileDxfLayer> m_layerMap;
    QTreeWidget* m_tree;
    QLineEdit* m_spacing;
    QLabel* m_spacingUnit;
    QLineEdit* m_boundaries;
    QLineEdit* m_output;
    QLabel* m_status;
    QProgressBar* m_progress;
    QPushButton* m_ok;
    std::set<CShapeVertex> m_points;
    CShapePolygon m_clip;
    std::unique_ptr<CGriddingJob> m_job;
    QTimer m_timer;
    QString m_path;
    double m_spacingValue = 1.0;
};
