#pragma once
// The catalogue of map files in the geodesy database (table tblMaps): each map file with its
// extent, the grid id of its coordinate system, and its kind and format. File names come from
// outside (file dialogs, project files): every statement binds them, none is built from them.
#include <QString>

struct SMapCatalogueEntry {
    QString file;
    int kind = 0;
    int format = 0;
};

class CMapCatalogue {
public:
    // Enters a map file. 0, or -1 when the database cannot be opened or the row not written.
    static int AddMap(const QString& file, double minX, double maxX, double minY, double maxY, int grid, int kind,
                      int format);
    // The grid id catalogued for the file; 0 when none or the lookup fails.
    static int LookupGridId(const QString& file);
    // The first catalogued map of the grid whose extent holds (x, y) strictly inside; false when
    // none or the lookup fails.
    static bool FindMapAt(int grid, double x, double y, SMapCatalogueEntry& entry);
};
