// The map catalogue in a real SQLite file with the program's table: names are bound data, and a
// map is found only strictly inside its extent, on its own grid.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/HelperFiles.h"
#include "foundation/SQLite.h"
#include "project/MapCatalogue.h"

namespace {

void FreshCatalogue()
{
    QFile::remove(GetGeoDatabasePath());
    QDir().mkpath(QFileInfo(GetGeoDatabasePath()).absolutePath());
    CSQLite db;
    ASSERT_EQ(db.Initialize(), 0);
    ASSERT_EQ(db.Open(GetGeoDatabasePath()), 0);
    ASSERT_EQ(db.ExecuteA("CREATE TABLE tblMaps ( numId INTEGER PRIMARY KEY, strFile TEXT, numMinX INTEGER, numMaxX "
                          "INTEGER, numMinY INTEGER, numMaxY INTEGER, numProjection INTEGER, numType INTEGER, "
                          "numFormat INTEGER );"),
              0);
}

// The catalogue tests write a made-up geo.db into the test's data folder; it goes when they
// end, so that later tests of the same run get the factory database again.
class MapCatalogue : public ::testing::Test {
protected:
    void TearDown() override { QFile::remove(GetGeoDatabasePath()); }
};

} // namespace

TEST_F(MapCatalogue, NamesAreDataAndMapsAreFoundInsideTheirExtent)
{
    FreshCatalogue();
    const QString hostile = QStringLiteral("/maps/O'Brien's chart.tif', 0,0,0,0,0,0,0); DROP TABLE tblMaps; --");
    ASSERT_EQ(CMapCatalogue::AddMap(hostile, 0, 10, 0, 10, 32631, 2, 3), 0);
    ASSERT_EQ(CMapCatalogue::AddMap(QStringLiteral("/maps/harbour.shp"), 1000, 2000, 5000, 6000, 32631, 1, 1), 0);
    ASSERT_EQ(CMapCatalogue::AddMap(QStringLiteral("/maps/other grid.tif"), 1000, 2000, 5000, 6000, 25832, 2, 3), 0);

    EXPECT_EQ(CMapCatalogue::LookupGridId(hostile), 32631);
    EXPECT_EQ(CMapCatalogue::LookupGridId(QStringLiteral("/maps/other grid.tif")), 25832);
    EXPECT_EQ(CMapCatalogue::LookupGridId(QStringLiteral("/maps/unknown.tif")), 0);

    const struct {
        int grid;
        double x, y;
        const char* file;   // null: nothing found
    } cases[] = {
        {32631, 1500, 5500, "/maps/harbour.shp"},
        {25832, 1500, 5500, "/maps/other grid.tif"},
        {32631, 1000, 5500, nullptr},   // on the edge
        {32631, 1500, 6000, nullptr},
        {32631, 2500, 5500, nullptr},
        {4326, 1500, 5500, nullptr},    // another grid
    };
    for (const auto& c : cases) {
        SMapCatalogueEntry entry;
        const bool found = CMapCatalogue::FindMapAt(c.grid, c.x, c.y, entry);
        EXPECT_EQ(found, c.file != nullptr) << c.grid << " " << c.x << " " << c.y;
        if (found && c.file) {
            EXPECT_EQ(entry.file, QString::fromLatin1(c.file));
        }
    }
    SMapCatalogueEntry harbour;
    ASSERT_TRUE(CMapCatalogue::FindMapAt(32631, 1500, 5500, harbour));
    EXPECT_EQ(harbour.kind, 1);
    EXPECT_EQ(harbour.format, 1);

    // The table survived the hostile name: three rows.
    CSQLite db;
    ASSERT_EQ(db.Initialize(), 0);
    ASSERT_EQ(db.Open(GetGeoDatabasePath()), 0);
    ASSERT_EQ(db.QueryA("SELECT COUNT(*) AS n FROM tblMaps"), 1);
    int rows = 0;
    db.GetFieldInt("n", rows);
    db.EndQuery();
    EXPECT_EQ(rows, 3);
}

TEST_F(MapCatalogue, ADatabaseWithoutTheTableAnswersNothing)
{
    QFile::remove(GetGeoDatabasePath());
    QDir().mkpath(QFileInfo(GetGeoDatabasePath()).absolutePath());
    EXPECT_EQ(CMapCatalogue::AddMap(QStringLiteral("/maps/a.tif"), 0, 1, 0, 1, 32631, 2, 3), -1);
    EXPECT_EQ(CMapCatalogue::LookupGridId(QStringLiteral("/maps/a.tif")), 0);
    SMapCatalogueEntry entry;
    EXPECT_FALSE(CMapCatalogue::FindMapAt(32631, 0.5, 0.5, entry));
}
