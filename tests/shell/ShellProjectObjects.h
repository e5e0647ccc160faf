#pragma once
// The project objects the program registers for the project file, for shell tests that open and
// save projects: the application's own collections and plain lists for the rest (the program
// registers its map layers and colour sets there).
#include "canvas/ViewPort.h"
#include "acquisition/RawDataFiles.h"
#include "geodesy/Cfg.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/FileProject.h"
#include "project/MapLayerList.h"
#include "project/ProjectOptions.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Tides.h"
#include "project/Waypoints.h"
#include "shell/mainframe/SurveyApp.h"

namespace shelltest {

struct CShellProjectObjects {
    // The application's collections must exist (InitCollections has run).
    explicit CShellProjectObjects(CSurveyApp& app)
    {
        SProjectObjects o;
        o.layers = &layers;
        o.colorSets = &colorSets;
        o.comments = &comments;
        o.waypoints = &waypoints;
        o.routes = &routes;
        o.areas = &areas;
        o.sections = app.sections.get();
        o.cells = &cells;
        o.options = &options;
        o.rawFilesVisible = &app.rawDataFiles->visible;
        o.soundings = app.soundings.get();
        o.viewPort = &viewPort;
        o.cfg = app.cfg.get();
        SetProjectObjects(&o);
    }
    ~CShellProjectObjects() { SetProjectObjects(nullptr); }
    CShellProjectObjects(const CShellProjectObjects&) = delete;
    CShellProjectObjects& operator=(const CShellProjectObjects&) = delete;

    CMapLayerRecords layers;
    CColorSetRecords colorSets;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CTitleBlockCells cells;
    CProjectOptionsRecord options;
    CViewPort viewPort;
};

} // namespace shelltest
