/*
 * Checks the value semantics of CCoordSys: the state it starts in, the two ways of resetting it,
 * what counts as equal, and whether copies stand alone. IsEqual returns an int, 1 for equal and 0
 * for different, so the tests compare against numbers instead of using it as a bool. Each test
 * builds its own objects and reads no files; the grid file names are only strings.
 */
#include "geodesy/CoordSys.h"
#include "geodesy/Projections.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

TEST(CoordSys, DefaultsAreWgs84GeographicInMetres)
{
    CCoordSys fresh;
    CCoordSys reset;
    // Fields of different kinds are spoiled first, so the shared loop below passes for this object
    // only if SetDefaults writes them back to what the constructor gives.
    reset.axisA = 1.0;
    reset.projectionMethod = 160;
    reset.datumGridFile = QStringLiteral("x.gsb");
    reset.geographicName = QStringLiteral("other");
    reset.SetDefaults();

    for (const CCoordSys* r : {&fresh, &reset}) {
        EXPECT_EQ(r->axisA, 6378137.0);
        EXPECT_EQ(r->inverseFlattening, 298.257223563);
        EXPECT_EQ(r->projectionMethod, 0);
        EXPECT_EQ(r->gridId, 0);
        EXPECT_EQ(r->datumId, 4326);
        EXPECT_EQ(r->ellipsoidId, 7030);
        EXPECT_EQ(r->primeMeridianId, 8901);
        EXPECT_EQ(r->countryId, 1);
        EXPECT_EQ(r->horizontalUnit, 9001);
        EXPECT_EQ(r->verticalUnit, 9001);
        EXPECT_EQ(r->geographicName, QStringLiteral("Unknown GCS"));
        EXPECT_EQ(r->projectedName, QStringLiteral("Unknown PCS"));
        EXPECT_TRUE(r->datumGridFile.isEmpty());
    }
    // Compares the two objects through IsEqual as well, which also looks at fields the loop leaves
    // out, such as scalePpm and localScaleFactor.
    EXPECT_EQ(fresh.IsEqual(reset), 1);
}

TEST(CoordSys, UndefinedZeroesEveryNumber)
{
    CCoordSys r;
    // Set beforehand so that the isEmpty check below shows SetUndefined clearing the name, not a
    // string that was empty all along.
    r.datumGridFile = QStringLiteral("grid.gsb");
    r.SetUndefined();
    EXPECT_EQ(r.axisA, 0.0);
    EXPECT_EQ(r.inverseFlattening, 0.0);
    EXPECT_EQ(r.horizontalUnit, 0);
    EXPECT_EQ(r.verticalUnit, 0);
    EXPECT_EQ(r.datumId, 0);
    EXPECT_EQ(r.countryId, 0);
    EXPECT_EQ(r.ellipsoidId, 0);
    EXPECT_EQ(r.geographicName, QStringLiteral("Undefined GCS"));
    EXPECT_EQ(r.projectedName, QStringLiteral("Undefined PCS"));
    EXPECT_TRUE(r.datumGridFile.isEmpty());
    // A unit of 0 converts as the metre.
    EXPECT_EQ(UnitsToMetres(r.horizontalUnit, 12.5), 12.5);
    EXPECT_EQ(MetresToUnits(r.verticalUnit, 12.5), 12.5);
}

TEST(CoordSys, EqualityIgnoresNamesEllipsoidAndPrimeMeridianNumbers)
{
    struct Case {
        const char* what;
        std::function<void(CCoordSys&)> change;
        int equal;
    };
    // Each row changes one field. The 1e-9 row shows that even a tiny numeric difference counts.
    const Case cases[] = {
        {"geographic name", [](CCoordSys& r) { r.geographicName = QStringLiteral("ED50"); }, 1},
        {"projected name", [](CCoordSys& r) { r.projectedName = QStringLiteral("UTM"); }, 1},
        {"ellipsoid id", [](CCoordSys& r) { r.ellipsoidId = 7022; }, 1},
        {"prime meridian id", [](CCoordSys& r) { r.primeMeridianId = 8903; }, 1},
        {"country", [](CCoordSys& r) { r.countryId = 2; }, 0},
        {"grid id", [](CCoordSys& r) { r.gridId = 32631; }, 0},
        {"vertical unit", [](CCoordSys& r) { r.verticalUnit = 9002; }, 0},
        {"scale ppm", [](CCoordSys& r) { r.scalePpm = 1e-9; }, 0},
        {"local scale", [](CCoordSys& r) { r.localScaleFactor = 1.0; }, 0},
        {"grid file case", [](CCoordSys& r) { r.datumGridFile = QStringLiteral("A.gsb"); }, 0},
        {"northings file", [](CCoordSys& r) { r.northingsGridFile = QStringLiteral("n.txt"); }, 0},
    };
    for (const Case& c : cases) {
        CCoordSys base;
        // Gives the "grid file case" row something to differ from: a.gsb against A.gsb must be
        // unequal, so the comparison is case-sensitive.
        base.datumGridFile = QStringLiteral("a.gsb");
        CCoordSys other(base);
        c.change(other);
        EXPECT_EQ(base.IsEqual(other), c.equal) << c.what;
        // Asked from both sides, since the result must not depend on which object is the argument.
        EXPECT_EQ(other.IsEqual(base), c.equal) << c.what;
    }
}

TEST(CoordSys, NaNNeverEqualsAndCopiesAreDeep)
{
    CCoordSys r;
    r.axisA = std::numeric_limits<double>::quiet_NaN();
    // NaN compares unequal to itself, so even the same object gives 0; a shortcut on identical
    // addresses in IsEqual would break this.
    EXPECT_EQ(r.IsEqual(r), 0);

    CCoordSys source;
    source.eastingsGridFile = QStringLiteral("east.txt");
    CCoordSys copy(source);
    // Appending changes the copied string in place, so a buffer shared without detaching would
    // show up in source.
    copy.eastingsGridFile += QStringLiteral("x");
    CCoordSys assigned;
    assigned = source;
    assigned.projectedName = QStringLiteral("changed");
    EXPECT_EQ(source.eastingsGridFile, QStringLiteral("east.txt"));
    EXPECT_EQ(source.projectedName, QStringLiteral("Unknown PCS"));
}
