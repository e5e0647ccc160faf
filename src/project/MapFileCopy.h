#pragma once
// A map or matrix file copied into a folder of a project (Map > Import Map, Clone Project): a
// matrix ("*.mtx") alone, a map together with the files that belong to it. These are a
// shapefile's index, attribute table, encoding and spatial index files, a MapInfo table's data,
// object and index files, an Idrisi drawing's documentation and attribute files, the projection
// file, an image's world file (the first of the names GDAL tries: "tfw" for "tif", then "tifw",
// then "wld") and GDAL's own "*.aux.xml" beside it, and a chart cell's update files. Side files
// are found whatever the case of their extension, and each copy keeps its file's own extension
// (ROADS.SHP goes with ROADS.DBF, as the readers look for them).
#include <QString>
#include <QStringList>
#include <vector>

class CMapFileCopy {
public:
    // A side file of a map: where it is and the name of its copy beside a copy of the map.
    struct SSideFile {
        QString path;
        QString copyName;
    };

    // Copies the file at path into folder (made when missing); target is the copy's path. False
    // when the copy failed or a file of that name is already in the folder (it is kept as it
    // was). Side files as CopySideFiles.
    static bool CopyInto(const QString& path, const QString& folder, QString& target, QStringList* uncopied = nullptr);

    // Copies the side files of the map at path beside its copy at target, each named after the
    // copy with its own extension, replacing older copies. One that is not there is passed over;
    // one that is there but could not be copied is logged and listed in *uncopied
    // ("[path] (why)"). The number copied.
    static int CopySideFiles(const QString& path, const QString& target, QStringList* uncopied = nullptr);

    // The side files of the map at path that are there, in the order they are copied, with the
    // names of their copies beside a copy of the map named copyName. None for a matrix.
    static std::vector<SSideFile> SideFiles(const QString& path, const QString& copyName);

    // The file beside the file at path that has its name up to the last point and the extension
    // (given without point, in lower case) in any case, as GDAL finds a map's side files:
    // "ROADS.SHP" has its index in "ROADS.SHX" as well as in "ROADS.shx". Where several are there,
    // the one whose extension is written like path's own comes first, then the lower-case one, then
    // any. Empty when there is none (a folder of that name counts: it stands where the file is
    // looked for).
    static QString FindSideFile(const QString& path, const QString& extension);

    // Where update number n of a chart cell (".000") is: beside the cell (CELL.001), else in the
    // sibling folder named n of the cell's folder (CELL/0/CELL.000 -> CELL/1/CELL.001). Empty
    // when neither exists.
    static QString FindChartUpdate(const QString& cellPath, int number);
};
