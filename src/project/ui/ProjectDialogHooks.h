#pragma once
// What the project's manager and comment windows ask of later parts of the program (the map
// view, the chart, the vessels, the boundary editor). The program fills these in at start; an
// empty one is skipped.
#include <QString>
#include <functional>

class CArea;
class QWidget;

struct SProjectDialogHooks {
    // The boundary editor on one boundary: 1 OK, 2 Cancel.
    std::function<int(QWidget* parent, CArea* area)> editBoundary;
    // A message to the map view: 1025 redraw the project data, 1124 redraw the map.
    std::function<void(unsigned code)> mapView;
    // Fits the chart to the extent (map units) or centres it on a WGS84 position.
    std::function<void(double minX, double minY, double maxX, double maxY)> zoomToExtent;
    std::function<void(double latitude, double longitude)> centerOnGeo;
    // The active vessel's position; false when there is none.
    std::function<bool(double& latitude, double& longitude)> vesselPosition;
    // The program's file chooser: the chosen path, empty when cancelled. filter: "Name (*.x)|*.x||".
    std::function<QString(QWidget* parent, bool save, const QString& extension, const QString& filter)> chooseFile;
};

SProjectDialogHooks& ProjectDialogHooks();

// A file chosen through the hook, or through the platform's file dialog without one.
QString ChooseProjectFile(QWidget* parent, bool save, const QString& extension, const QString& filter);

// The two notifications after project objects changed: the map view redraws its project data
// (1025), the main window rebuilds the project explorer (1054).
void RedrawMapView();
void RefreshProjectTree();
