/*
 * Builds a fresh set of project objects and registers their addresses through SetProjectObjects,
 * so a test reaches the registered objects simply by using the struct's members. Two helpers read
 * and write whole files for such tests.
 */
#pragma once
// The application's project objects for project file tests, registered while they live.
#include <QFile>
#include <QString>
#include <QStringList>

#include "geodesy/Cfg.h"
#include "canvas/ViewPort.h"
#include "project/Areas.h"
#include "project/Comments.h"
#include "project/FileProject.h"
#include "project/MapLayerList.h"
#include "project/ProjectOptions.h"
#include "project/Sections.h"
#include "project/Soundings.h"
#include "project/Tides.h"
#include "project/Waypoints.h"

struct SAppProject {
    SAppProject()
    {
        SProjectObjects o;
        o.layers = &layers;
        o.colorSets = &colorSets;
        o.comments = &comments;
        o.waypoints = &waypoints;
        o.routes = &routes;
        o.areas = &areas;
        o.sections = &sections;
        o.cells = &cells;
        o.options = &options;
        o.rawFilesVisible = &rawFilesVisible;
        o.soundings = &soundings;
        o.viewPort = &viewPort;
        o.cfg = &cfg;
        SetProjectObjects(&o);
    }
    // The destructor body runs before the members are destroyed, so the registration is cleared
    // while they still exist.
    ~SAppProject() { SetProjectObjects(nullptr); }

    CMapLayerRecords layers;
    CColorSetRecords colorSets;
    CComments comments;
    CWaypoints waypoints;
    CRoutes routes;
    CAreas areas;
    CSections sections;
    CTitleBlockCells cells;
    CProjectOptionsRecord options;
    uint8_t rawFilesVisible = 1;
    CSoundings soundings;
    CViewPort viewPort;
    CCfg cfg;
};

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    // A file that can't be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A partial write counts as failure, as does the -1 that write returns on error.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
