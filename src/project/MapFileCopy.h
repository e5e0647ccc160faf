#pragma once
// An imported map or matrix file copied into a folder of the project: a matrix ("*.mtx") alone, a
// map together with the files that belong to it (a shape file's index, the projection file, and
// an image's own world file or else the generic "*.wld" one).
#include <QString>

class CMapFileCopy {
public:
    // Copies the file at path into folder (made when missing); target is the copy's path. False
    // when the copy failed or a file of that name is already in the folder (it is kept as it
    // was). Companion files replace older copies; a missing one is passed over.
    static bool CopyInto(const QString& path, const QString& folder, QString& target);
};
