// The unit table: direct and reverse rows, no conversion through a third unit, repeated loads.
#include "foundation/SQLite.h"
#include "support/TestSupport.h"
#include "foundation/UnitConverter.h"
#include <gtest/gtest.h>
#include <QFileInfo>

namespace {

QString MakeUnitTable(const char* rows)
{
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/units.db");
    CSQLite db;
    db.Initialize();
    db.Open(path);
    db.ExecuteA("CREATE TABLE tblUnits ( numId INTEGER, numTarget INTEGER, numDimension INTEGER, numFactor1 REAL, "
                "numFactor2 REAL, strUnit TEXT, strUnitShort TEXT );");
    db.ExecuteA(rows);
    db.Close();
    return path;
}

const char* kFeet = "INSERT INTO tblUnits VALUES ( 9002, 9001, 1, 0.3048, 1.0, 'foot', 'ft' );"
                    "INSERT INTO tblUnits VALUES ( 9003, 9001, 1, 1200.0, 3937.0, 'US survey foot', 'ftUS' );"
                    "INSERT INTO tblUnits ( numId, numTarget, strUnit ) VALUES ( 9030, 9001, 'nautical mile' );";

} // namespace

TEST(UnitConverter, ConvertsThroughDirectAndReverseRowsOnly)
{
    CUnitConverter units;
    // Equal codes need no table, even an empty one; an empty table converts nothing.
    EXPECT_EQ(units.Convert(9002, 9002, 12.5), 12.5);
    EXPECT_EQ(units.Convert(9002, 9001, 10.0), 10.0);
    ASSERT_EQ(units.LoadFrom(MakeUnitTable(kFeet)), 0);

    struct Case {
        int from, to;
        double in, out;
    } cases[] = {
        {9002, 9001, 10.0, 3.048},
        {9001, 9002, 3.048, 10.0},
        {9003, 9001, 3937.0, 1200.0},
        {0, 9002, 3.048, 10.0},      // 0 and below stand for the metre
        {9002, -1, 10.0, 3.048},
        {9002, 9003, 7.0, 7.0},      // no conversion through a third unit
        {9030, 9001, 2.0, 2.0},      // missing factors default to 1
        {1234, 9001, 5.0, 5.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(units.Convert(c.from, c.to, c.in), c.out, 1e-12) << c.from << " -> " << c.to;
}

TEST(UnitConverter, NamesIterationAndRepeatedLoads)
{
    const QString path = MakeUnitTable(kFeet);
    CUnitConverter units;
    EXPECT_EQ(units.GetFirstUnit(), nullptr);
    ASSERT_EQ(units.LoadFrom(path), 0);
    QString name = QStringLiteral("unchanged");
    EXPECT_EQ(units.GetUnitName(9003, name), QStringLiteral("US survey foot"));
    EXPECT_EQ(units.GetUnitShortName(9002, name), QStringLiteral("ft"));
    name = QStringLiteral("unchanged");
    EXPECT_EQ(units.GetUnitName(4711, name), QStringLiteral("unchanged"));
    EXPECT_EQ(units.FindUnit(9030)->factor1, 1.0);
    EXPECT_EQ(units.FindUnit(9030)->dimension, 0);
    EXPECT_EQ(units.FindUnit(4711), nullptr);

    int count = 0;
    for (const CUnitEntry* u = units.GetFirstUnit(); u; u = units.GetNextUnit())
        ++count;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(units.GetFirstUnit()->id, 9002);

    // A second load appends: the first copy is found, the last copy names.
    const CUnitEntry* first = units.FindUnit(9002);
    ASSERT_EQ(units.LoadFrom(path), 0);
    EXPECT_EQ(units.GetCount(), 6u);
    EXPECT_EQ(units.FindUnit(9002), first);

    // A missing database fails and is not created.
    const QString missing = bvtest::NewTempFolder() + QStringLiteral("/none.db");
    EXPECT_EQ(units.LoadFrom(missing), -1);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(units.GetCount(), 6u);
}
