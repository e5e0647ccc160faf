#pragma once
// Converts the coordinates of an ESRI shapefile between the run's two systems into a new
// shapefile: every shape is read and written again through shapelib with its X and Y converted
// (Z and M as they were, boxes of the converted shapes), the attribute file (.dbf) is copied byte
// for byte with its code page file (.cpg), and no projection file is written.
//
// The output is made in a temporary folder beside the destination and replaces a shapefile there
// as one set only when the run completes (files of the old one that the new one lacks, such as its
// projection file, are removed), so a cancelled or failed run leaves the shapefile that was there
// as it was and never touches the source. A side file another map of that name is read with too
// (the projection file of "roads.dxf" beside "roads.shp") is neither removed nor replaced: the
// shapefile then takes the first free " (n)" name, and the run's message says so.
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
