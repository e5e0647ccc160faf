#pragma once
// The catalogue of map files in the geodesy database (table tblMaps): each map file with its
// extent in its own coordinate system (as the file holds it, not reprojected into the project's),
// the grid id of that system, and its kind and format. File names come from outside (file
// dialogs, project files): every statement binds them, none is built from them.
#include <QString>

#include <vector>

struct SMapCatalogueEntry {
    QString file;
    int kind = 0;
    int format = 0;
};

// One row of the catalogue as the map collection lists it.
struct SMapCatalogueRow {
    int id = 0;
    QString file;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    int grid = 0;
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

    // Every row ordered by a column (0 file, 1 minimum x, 2 maximum x, 3 minimum y, 4 maximum y,
    // 5 grid id). False when the database cannot be opened or read.
    static bool List(int sortColumn, bool descending, std::vector<SMapCatalogueRow>& rows);
    // One row by its id; false when none.
    static bool Get(int id, SMapCatalogueRow& row);
    // Removes the row; the map file stays. 0 or -1.
    static int Remove(int id);
};
