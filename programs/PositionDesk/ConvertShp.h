#pragma once
// Converts the coordinates of an ESRI shapefile between the run's two systems into a new
// shapefile: every shape is read and written again through shapelib with its X and Y converted
// (Z and M as they were, boxes of the converted shapes), the attribute file (.dbf) is copied byte
// for byte, and no projection file is written.
//
// The three output files are made in a temporary folder beside the destination and take their
// names only when the run completes, so a cancelled or failed run leaves no partial shapefile and
// never touches the source.
#include "PositionDesk/WzdSettings.h"
#include <QString>

class CConvertShp {
public:
    explicit CConvertShp(const SBatchRun& run) : m_run(run) {}
    virtual ~CConvertShp() = default;

    EBatchEnd Run();

    // Companion names. Of an existing shapefile: the file beside it with the ending, in the case
    // of the main file's ending when such a file exists, else any letter case found in its folder.
    // Of a new one: the ending in upper case when the main file's ending is all upper case, else
    // in lower case, so that a companion never takes the main file's name.
    static QString SourceCompanion(const QString& shp, const char* ending);
    static QString DestinationCompanion(const QString& shp, const char* ending);

private:
    const SBatchRun& m_run;
};
