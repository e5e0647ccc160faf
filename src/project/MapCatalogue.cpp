/*
 * Reads and edits the map table of the geodesy database, one SQL statement per call. No connection
 * is kept between calls: each method opens its own CSQLite, then prepares, binds and steps. Step()
 * giving 1 means a row is there to read and 0 that the statement finished without one, so the
 * lookups test for 1, the insert and the delete for 0.
 */
#include "project/MapCatalogue.h"

#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"

int CMapCatalogue::AddMap(const QString& file, double minX, double maxX, double minY, double maxY, int grid, int kind,
                          int format)
{
    CSQLite db;
    if (db.Initialize() != 0 || db.Open(GetGeoDatabasePath()) != 0)
        return -1;
    // The numbered markers tie each bind below to its column by position: 6 is numProjection and
    // takes grid, 7 is numType and takes kind.
    if (db.PrepareA("INSERT INTO tblMaps ( strFile, numMinX, numMaxX, numMinY, numMaxY, numProjection, numType, "
                    "numFormat ) VALUES ( ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8 )") != 0)
        return -1;
    if (db.BindString(1, file) != 0 || db.BindDouble(2, minX) != 0 || db.BindDouble(3, maxX) != 0 ||
        db.BindDouble(4, minY) != 0 || db.BindDouble(5, maxY) != 0 || db.BindInt(6, grid) != 0 ||
        db.BindInt(7, kind) != 0 || db.BindInt(8, format) != 0)
        return -1;
    return db.Step() == 0 ? 0 : -1;
}

int CMapCatalogue::LookupGridId(const QString& file)
{
    CSQLite db;
    if (db.Initialize() != 0 || db.Open(GetGeoDatabasePath()) != 0)
        return 0;
    int grid = 0;
    if (db.PrepareA("SELECT numProjection FROM tblMaps WHERE strFile = ?;") == 0 && db.BindString(1, file) == 0 &&
        db.Step() == 1)
        db.GetFieldInt("numProjection", grid);
    db.EndQuery();
    db.Close();
    return grid;
}

bool CMapCatalogue::FindMapAt(int grid, double x, double y, SMapCatalogueEntry& entry)
{
    CSQLite db;
    if (db.Initialize() != 0 || db.Open(GetGeoDatabasePath()) != 0)
        return false;
    bool found = false;
    // These markers carry no numbers, so x and y are each bound twice, once per side of the
    // extent. With an extent from 0 to 100, x = 100 fails numMaxX > 100 and counts as outside.
    // entry is written only when a row matches.
    if (db.PrepareA("SELECT * FROM `tblMaps` WHERE ( numProjection = ? ) AND ( ( numMinX < ? ) AND ( numMaxX > ? ) AND "
                    "( numMinY < ? ) AND ( numMaxY > ? ) );") == 0 &&
        db.BindInt(1, grid) == 0 && db.BindDouble(2, x) == 0 && db.BindDouble(3, x) == 0 && db.BindDouble(4, y) == 0 &&
        db.BindDouble(5, y) == 0 && db.Step() == 1) {
        db.GetFieldString("strFile", entry.file);
        db.GetFieldInt("numType", entry.kind);
        db.GetFieldInt("numFormat", entry.format);
        found = true;
    }
    db.EndQuery();
    db.Close();
    return found;
}

namespace {

// The one mapping from columns to fields, shared by List and Get. db must stand on a row: Step or
// NextRow has just given 1.
void ReadCatalogueRow(const CSQLite& db, SMapCatalogueRow& row)
{
    db.GetFieldInt("numId", row.id);
    db.GetFieldString("strFile", row.file);
    db.GetFieldDouble("numMinX", row.minX);
    db.GetFieldDouble("numMaxX", row.maxX);
    db.GetFieldDouble("numMinY", row.minY);
    db.GetFieldDouble("numMaxY", row.maxY);
    db.GetFieldInt("numProjection", row.grid);
    db.GetFieldInt("numType", row.kind);
    db.GetFieldInt("numFormat", row.format);
}

} // namespace

bool CMapCatalogue::List(int sortColumn, bool descending, std::vector<SMapCatalogueRow>& rows)
{
    rows.clear();
    // The order clause comes from this fixed table only.
    static const char* const columns[] = {"strFile", "numMinX", "numMaxX", "numMinY", "numMaxY", "numProjection"};
    // Keeps the index within the six names above: 7 or -1 sorts by strFile.
    if (sortColumn < 0 || sortColumn > 5)
        sortColumn = 0;
    CSQLite db;
    if (db.Initialize() != 0 || db.Open(GetGeoDatabasePath()) != 0)
        return false;
    // A column name cannot be a bound parameter, so it is joined into the text: column 2
    // descending ends in "ORDER BY numMaxX DESC;".
    const QByteArray sql = QByteArray("SELECT * FROM 'tblMaps' ORDER BY ") + columns[sortColumn] +
                           (descending ? " DESC;" : " ASC;");
    if (db.PrepareA(sql.constData()) != 0)
        return false;
    int step = db.Step();
    while (step == 1) {
        SMapCatalogueRow row;
        ReadCatalogueRow(db, row);
        rows.push_back(row);
        step = db.NextRow();
    }
    db.EndQuery();
    db.Close();
    return step >= -1;
}

bool CMapCatalogue::Get(int id, SMapCatalogueRow& row)
{
    CSQLite db;
    if (db.Initialize() != 0 || db.Open(GetGeoDatabasePath()) != 0)
        return false;
    bool found = false;
    if (db.PrepareA("SELECT * FROM tblMaps where numId = ?;") == 0 && db.BindInt(1, id) == 0 && db.Step() == 1) {
        ReadCatalogueRow(db, row);
        found = true;
    }
    db.EndQuery();
    db.Close();
    return found;
}

int CMapCatalogue::Remove(int id)
{
    CSQLite db;
    if (db.Initialize() != 0 || db.Open(GetGeoDatabasePath()) != 0)
        return -1;
    // Deleting an id that is not in the table also finishes without a row, so it gives 0 like a
    // real removal.
    const int result = db.PrepareA("DELETE FROM tblMaps where numId = ?;") == 0 && db.BindInt(1, id) == 0 &&
                               db.Step() == 0
                           ? 0
                           : -1;
    db.EndQuery();
    db.Close();
    return result;
}
