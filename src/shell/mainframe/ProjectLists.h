#pragma once
// The open project's lists that the application object does not own itself (comments,
// waypoints, routes, boundaries, map layers, the undo history and the view), as the project
// explorer and the application commands reach them. The program fills it once at start from its
// project objects; what is null or empty is missing and the commands that need it do nothing.
#include <QString>
#include <functional>

class CAreas;
class CComments;
class CRoutes;
class CUndoRedo;
class CViewPort;
class CWaypoints;
class IMapLayerList;

struct CProjectLists {
    CComments* comments = nullptr;
    CWaypoints* waypoints = nullptr;
    CRoutes* routes = nullptr;
    CAreas* areas = nullptr;
    IMapLayerList* layers = nullptr;
    // The application's undo history (the Edit menu's Undo and Redo).
    CUndoRedo* history = nullptr;
    // The map's view; zooming fits or centres it and redraws the map.
    CViewPort* viewPort = nullptr;

    // What the layer list interface has no call for (each may be empty).
    // Takes layer index out of the list and deletes the layer object; the file stays on disk.
    std::function<void(int index)> removeLayer;
    // Deletes the layer's files on disk and the layer.
    std::function<void(int index)> deleteLayerFiles;
    std::function<void(int index, bool visible)> setLayerVisible;
    // Fits the map to the layer's extent.
    std::function<void(int index)> zoomToLayer;
    // Opens the file as a layer of that kind and format, enters it in the map catalogue and
    // refreshes the panes: 0 on success; otherwise problem says, for the user, why it did not open.
    std::function<int(const QString& path, int kind, int format, int grid, QString& problem)> loadMapLayer;
    // Opens the file as a layer of that kind and format and appends it in place of a layer of the
    // same path: true when it was added, false (nothing changed) when it could not be opened,
    // with problem saying why, for the user.
    std::function<bool(const QString& path, int kind, int format, QString& problem)> addMapFile;
    // Opens a matrix file as a layer (format 13) and adds it: 0, else the reader's result.
    std::function<int(const QString& path)> openMatrix;
};

// The program's instance.
CProjectLists& ProjectLists();
