#pragma once
// Reader of NTv2 grid shift files (".gsb").
#include <QString>

class CDatumGrid;

class CDatumGridNTv2 {
public:
    // Appends the file's sub-grids to 'grid'; 0 on success, -1 on failure.
    static int Read(const QString& path, CDatumGrid& grid);
};
