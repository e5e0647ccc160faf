#pragma once
// A second, independent set of project lists: a project assembled for writing that is not the open
// one (the clone command fills it and has CFileProject::SaveCollection store it).
#include "geodesy/CoordSys.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/MapLayerList.h"
#include "project/ProjectOptions.h"
#include "project/Sections.h"
#include "project/Waypoints.h"

class CProjectCollection {
public:
    CProjectCollection();
    virtual ~CProjectCollection() = default;
    CProjectCollection(const CProjectCollection&) = delete;
    CProjectCollection& operator=(const CProjectCollection&) = delete;

    // Not written: the project file takes the open project's map system.
    CCoordSys projection;
    CColorSetRecords colorSets;
    CSections sections;
    CAreas areas;
    CWaypoints waypoints;
    CWaypoints waypoints2;
    CRoutes routes;
    CComments comments;
    CMapLayerRecords layers;
    CProjectOptionsRecord options;
};
