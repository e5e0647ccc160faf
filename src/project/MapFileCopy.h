#pragma once
// An imported map or matrix file copied into a folder of the project: a matrix ("*.mtx") alone, a
// map together with the files that belong to it (a shapefile's index, attribute table, encoding
// and spatial index files, the projection file, an image's own world file or else the generic
// "*.wld" one, a chart cell's update files).
#include <QString>
#include <QStringList>

class CMapFileCopy {
public:
    // Copies the file at path into folder (made when missing); target is the copy's path. False
    // when the copy failed or a file of that name is already in the folder (it is kept as it
    // was). Companion files replace older copies; a missing one is passed over, and one that is
    // there but could not be copied is logged and listed in *uncopied ("[path] (why)").
    static bool CopyInto(const QString& path, const QString& folder, QString& target, QStringList* uncopied = nullptr);

    // Where update number n of a chart cell (".000") is: beside the cell (CELL.001), else in the
    // sibling folder named n of the cell's folder (CELL/0/CELL.000 -> CELL/1/CELL.001). Empty
    // when neither exists.
    static QString FindChartUpdate(const QString& cellPath, int number);
};
