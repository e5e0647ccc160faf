#pragma once
// A map or matrix file copied into a folder of a project (Map > Import Map, Clone Project): a
// matrix ("*.mtx") alone, a map together with the files that belong to it. These are a
// shapefile's index, attribute table, encoding and spatial index files, a MapInfo table's data,
// object and index files, an Idrisi drawing's documentation and attribute files, the projection
// file, an image's world file (the one the image reader places it by, WorldFileExtensions) and
// GDAL's own "*.aux.xml" beside it, and a chart cell's update files. Side files are found
// whatever the case of their extension, and each copy keeps its file's own extension (ROADS.SHP
// goes with ROADS.DBF, as the readers look for them). The same look-up serves the readers, the
// writers of world files, import, clone and delete, so that a copy is read as its source is.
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

    // Copies the file at path into folder (made when missing); target is the copy's path. Nothing
    // in the folder is replaced: where the file's name or the name of one of its side files is
    // taken there (in any case), the copy is named with " (n)" after its base name, n = 2, 3, ...,
    // as a clone names a second file of a name. False when the copy failed. Side files as
    // CopySideFiles; *copied (when given) lists every file the copy made, the map first.
    static bool CopyInto(const QString& path, const QString& folder, QString& target, QStringList* uncopied = nullptr,
                         QStringList* copied = nullptr);

    // Copies the side files of the map at path beside its copy at target, each named after the
    // copy with its own extension, replacing older copies. One that is not there is passed over;
    // one that is there but could not be copied is logged and listed in *uncopied
    // ("[path] (why)"). The number copied.
    static int CopySideFiles(const QString& path, const QString& target, QStringList* uncopied = nullptr,
                             QStringList* copied = nullptr);

    // The side files of the map at path that are there, in the order they are copied, with the
    // names of their copies beside a copy of the map named copyName. None for a matrix.
    static std::vector<SSideFile> SideFiles(const QString& path, const QString& copyName);

    // The extensions (lower case, without point) of the side files a reader of the map at path
    // looks for beside it, in the order they are copied: its format's members (a shapefile's
    // index, table ...), the projection file, and for a picture its world files in the order the
    // image reader tries them. None for a matrix. SideFiles copies these; a name is free for a
    // copy only when none of them is there (NameIsFree).
    static QStringList SideFileExtensions(const QString& path);

    // Whether a copy of the map at path may be named name in the folder whose entries are given:
    // neither the name nor any file a reader would look for beside it (SideFileExtensions, a
    // picture's "<name>.aux.xml", a chart cell's first update) is there, in any case. A map that
    // took another map's projection or world file would open in that map's system or place.
    static bool NameIsFree(const QString& path, const QString& name, const QStringList& entries);
    // The entry that takes name for a copy of the map at path (as NameIsFree judges), spelled as
    // the folder has it; empty when the name is free.
    static QString NameTakenBy(const QString& path, const QString& name, const QStringList& entries);

    // The file beside the file at path that has its name up to the last point and the extension
    // (given without point, in lower case) in any case, as GDAL finds a map's side files:
    // "ROADS.SHP" has its index in "ROADS.SHX" as well as in "ROADS.shx". Where several are there,
    // the one whose extension is written like path's own comes first, then the lower-case one, then
    // any. Empty when there is none (a folder of that name counts: it stands where the file is
    // looked for).
    static QString FindSideFile(const QString& path, const QString& extension);

    // The extensions of the world files of the picture at path, in the order the image reader
    // tries them: its format's own ("tfw" for "tif", "tiff" and "geotiff", "jgw" for "jpg" and
    // "jpeg", "pgw" for "png", "gfw" for "gif", "bpw" for "bmp"), then "wld". Empty for a file that
    // is no picture.
    static QStringList WorldFileExtensions(const QString& path);

    // The world file the picture at path is placed by: the first of WorldFileExtensions that is
    // beside it, found as FindSideFile finds it, else one whose whole name differs in case only.
    // Empty when there is none.
    static QString FindWorldFile(const QString& path);

    // The world file a new placement of the picture at path is written to: the file of its
    // format's world-file extension that FindWorldFile would take (whatever the case it is written
    // in), else that extension in lower case. Empty for a file that is no picture.
    static QString WorldFileToWrite(const QString& path);

    // Where update number n of a chart cell (".000") is: beside the cell (CELL.001), else in the
    // sibling folder named n of the cell's folder (CELL/0/CELL.000 -> CELL/1/CELL.001). Empty
    // when neither exists.
    static QString FindChartUpdate(const QString& cellPath, int number);
};
