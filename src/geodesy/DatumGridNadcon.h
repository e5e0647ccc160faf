#pragma once
// Reader of NADCON latitude/longitude shift pairs (".las" and ".los").
#include <QString>

class CDatumGrid;

class CDatumGridNadcon {
public:
    // Appends the pair's grid to 'grid'; 0 on success, -1 on failure.
    static int Read(const QString& path, CDatumGrid& grid);
};
