#pragma once
// Converts the open project from its map coordinate system to another one: boundaries, survey
// sections with their design profiles, sounding sets, the projected positions of the raw data
// files in RawData, Modified and Backups, and the map view's extent. Depths, heights and levels
// follow when the two systems use different length units. Waypoints, routes and comments keep
// their WGS84 positions; map and matrix files are not touched.
//
// Everything is converted in copies and written into a staging folder inside the project folder
// first; the project's files are replaced only when every file was converted and written, and a
// failure while replacing them puts back the ones already replaced. Each is replaced as a file
// written whole: where its links lead, with its owner, group and permissions. The project is then
// opened again from its files. A failure leaves the project's files and the open project as they were.
//
// User-interface thread only.
#include <QString>
#include <functional>

#include "geodesy/CoordSys.h"

class CSurveyApp;

class CProjectReprojection {
public:
    struct COptions {
        bool originalRaw = true;   // RawData
        bool modifiedRaw = true;   // Modified
        bool backupRaw = true;     // Backups
        bool soundings = true;
        bool sections = true;
        bool boundaries = true;
    };

    explicit CProjectReprojection(CSurveyApp* app) : m_app(app) {}

    // 0 when the project was converted and opened again; -1 otherwise. 'message' receives the text
    // to show the user (empty for a silent refusal: no project, no document).
    int Run(const CCoordSys& target, const COptions& options, QString& message);

    // The number of positions and values converted by the last Run (for the log and the tests).
    long ConvertedPositions() const { return m_positions; }

    // Called with "stage:<target file>" before each converted file is written to the staging
    // folder and "commit:<target file>" before each project file is replaced; returning true makes
    // that step fail. Lets the checks of the rollback fail a run half-way.
    std::function<bool(const QString& step)> failAt;

    // The folder the converted files are written to before they replace the project's.
    static QString StagingFolder(const QString& projectFolder);

private:
    bool Fails(const QString& step) const { return failAt && failAt(step); }

    CSurveyApp* m_app;
    long m_positions = 0;
};
