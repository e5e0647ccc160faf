// Conversions that cannot deliver a position say so: a projection method without a class, a unit
// the table does not know, a position whose result is not a finite number. The transformer returns -1 (its outputs NaN),
// the geodesy service returns -1 with its outputs at 0, and CCfg::Transform leaves x and y alone.
// Besides, the pipeline's unit table agrees with the units of geo.db.
#include "geodesy/Cfg.h"
#include "geodesy/GeodesyCodes.h"
#include "geodesy/Projections.h"
#include "platform/PlatformPaths.h"
#include "foundation/SQLite.h"
#include "foundation/UnitConverter.h"
#include "support/LogCapture.h"
#include <gtest/gtest.h>
#include <QStringList>
#include <cmath>
#include <set>

namespace {

CCoordSys Utm31()
{
    CCoordSys r;
    r.projectionMethod = ProjectionMethod::TransverseMercator;
    r.gridId = 32631;
    r.longitudeOrigin = 3.0;
    r.scaleFactor = 0.9996;
    r.falseEasting = 500000.0;
    return r;
}

CCoordSys Mercator()
{
    CCoordSys r;
    r.projectionMethod = ProjectionMethod::Mercator;
    r.gridId = 3395;
    r.scaleFactor = 1.0;
    return r;
}

CCoordSys NotBuilt()
{
    CCoordSys r = Utm31();
    r.gridId = 3035;
    r.projectionMethod = 125;   // a method code no projection class serves
    r.latitudeOrigin = 52.0;
    r.longitudeOrigin = 10.0;
    return r;
}

CCoordSys UnknownUnit()
{
    CCoordSys r = Utm31();
    r.horizontalUnit = 9999;
    return r;
}

bool AllNaN(double a, double b) { return std::isnan(a) && std::isnan(b); }

TEST(ConversionFailure, TransformerReportsWhatItCannotConvert)
{
    bvtest::CLogCapture log;
    struct Case {
        const char* what;
        CCoordSys grid;
        double lat, lon;      // a point the forward direction cannot serve
        const char* logged;   // part of the error the side logs when it is set
    };
    const Case cases[] = {
        {"method without a class", NotBuilt(), 52.0, 10.0, "projection method 125 of the target system is not available"},
        {"unknown unit", UnknownUnit(), 52.0, 3.0, "linear unit 9999 of the target system is unknown"},
        {"a latitude that is not a number", Utm31(), std::nan(""), 3.0, nullptr},
        {"a longitude that is not a number", Mercator(), 10.0, std::nan(""), nullptr},
    };
    for (const Case& c : cases) {
        log.Clear();
        CProjections forward;
        forward.SetSource(CCoordSys());
        forward.SetTarget(c.grid);
        forward.latitude = c.lat;
        forward.longitude = c.lon;
        forward.height = 0.0;
        EXPECT_EQ(forward.Transform(), -1) << c.what;
        EXPECT_TRUE(AllNaN(forward.easting, forward.northing) || !std::isfinite(forward.easting) ||
                    !std::isfinite(forward.northing))
            << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.Texts().join('\n').contains(QString::fromLatin1(c.logged)))
                << c.what << ": " << qPrintable(log.Texts().join('\n'));
            // The inverse direction fails the same way, for every grid position.
            CProjections inverse;
            inverse.SetSource(c.grid);
            inverse.SetTarget(CCoordSys());
            inverse.easting = 500000.0;
            inverse.northing = 5000000.0;
            inverse.height = 0.0;
            EXPECT_EQ(inverse.Transform(), -1) << c.what;
            EXPECT_TRUE(AllNaN(inverse.latitude, inverse.longitude)) << c.what;
        }
    }

    // A good point through the same transformer after a failed one converts again.
    CProjections t;
    t.SetSource(CCoordSys());
    t.SetTarget(Utm31());
    t.latitude = std::nan("");
    t.longitude = 3.0;
    EXPECT_EQ(t.Transform(), -1);
    t.latitude = 0.0;
    t.longitude = 3.0;
    t.height = 0.0;
    ASSERT_EQ(t.Transform(), 0);
    EXPECT_NEAR(t.easting, 500000.0, 1e-9);

    // The unit of a geographic system plays no part.
    CCoordSys geographic;
    geographic.horizontalUnit = 9999;
    CProjections g;
    g.SetSource(Utm31());
    g.SetTarget(geographic);
    g.easting = 500000.0;
    g.northing = 0.0;
    g.height = 0.0;
    ASSERT_EQ(g.Transform(), 0);
    EXPECT_NEAR(g.longitude, 3.0, 1e-12);
}

TEST(ConversionFailure, ServiceReturnsFailureWithoutNaN)
{
    bvtest::CLogCapture log;
    CCfg cfg;
    for (const CCoordSys& map : {NotBuilt(), UnknownUnit()}) {
        cfg.EditMapCoordSys([&](CCoordSys& m) { m = map; });
        double n = 7.0, e = 7.0;
        EXPECT_EQ(cfg.WGS84ToMap(52.0, 4.0, n, e), -1) << map.gridId;
        EXPECT_EQ(n, 0.0);
        EXPECT_EQ(e, 0.0);
        double lat = 7.0, lon = 7.0;
        EXPECT_EQ(cfg.MapToWGS84(5000000.0, 500000.0, lat, lon), -1) << map.gridId;
        EXPECT_EQ(lat, 0.0);
        EXPECT_EQ(lon, 0.0);
        EXPECT_EQ(cfg.WGS84ToCoordSys(52.0, 4.0, n, e, map), -1);
        EXPECT_EQ(n, 0.0);
        EXPECT_EQ(e, 0.0);
        EXPECT_EQ(cfg.CoordSysToWGS84(5000000.0, 500000.0, lat, lon, map), -1);
        EXPECT_EQ(lat, 0.0);
        EXPECT_EQ(lon, 0.0);
        double x = 4.0, y = 52.0;
        EXPECT_EQ(cfg.Transform(x, y, CCoordSys(), map), -1);
        EXPECT_EQ(x, 4.0);
        EXPECT_EQ(y, 52.0);
    }

    // A position without a finite result in a usable map system; the next point converts.
    cfg.EditMapCoordSys([](CCoordSys& m) { m = Utm31(); });
    double n = 7.0, e = 7.0;
    EXPECT_EQ(cfg.WGS84ToMap(std::nan(""), 3.0, n, e), -1);
    EXPECT_EQ(n, 0.0);
    EXPECT_EQ(e, 0.0);
    ASSERT_EQ(cfg.WGS84ToMap(0.0, 3.0, n, e), 0);
    EXPECT_NEAR(e, 500000.0, 1e-9);

    // A map system edited in place is picked up by the next conversion in both directions.
    cfg.EditMapCoordSys([](CCoordSys& m) { m.falseEasting = 400000.0; });
    ASSERT_EQ(cfg.WGS84ToMap(0.0, 3.0, n, e), 0);
    EXPECT_NEAR(e, 400000.0, 1e-9);
    double lat = 0, lon = 0;
    ASSERT_EQ(cfg.MapToWGS84(0.0, 400000.0, lat, lon), 0);
    EXPECT_NEAR(lon, 3.0, 1e-12);
    cfg.ResetMapCoordSys();
    EXPECT_EQ(cfg.WGS84ToMap(52.0, 4.0, n, e), 0) << "geographic map system";
}

TEST(LinearUnits, OneTableAgreeingWithTheDatabase)
{
    CUnitConverter units;
    ASSERT_EQ(units.Load(), 0);
    std::set<int> lengths;
    for (const CUnitEntry* u = units.GetFirstUnit(); u; u = units.GetNextUnit()) {
        if (u->dimension != 1)
            continue;
        ASSERT_EQ(u->target, LinearUnit::Metre) << u->id;
        lengths.insert(u->id);
        double metres = 0.0;
        ASSERT_TRUE(MetresPerLinearUnit(u->id, metres)) << "unit " << u->id << " of geo.db is not in the table";
        EXPECT_NEAR(metres, u->factor1 / u->factor2, 1e-14 * metres) << u->id;
    }
    ASSERT_FALSE(lengths.empty());
    // ...and the table holds nothing the database lacks, besides 0 for the metre.
    for (int code = -10; code < 100000; ++code) {
        double metres = 0.0;
        if (MetresPerLinearUnit(code, metres))
            EXPECT_TRUE(code == 0 || lengths.count(code)) << code;
        else
            EXPECT_TRUE(std::isnan(metres)) << code;
    }
    EXPECT_TRUE(std::isnan(UnitsToMetres(12345, 1.0)));
    EXPECT_TRUE(std::isnan(MetresToUnits(12345, 1.0)));
    EXPECT_EQ(UnitsToMetres(0, 2.5), 2.5);

    // Every projected system of the database has a unit the pipeline knows.
    CSQLite db;
    ASSERT_EQ(db.Initialize(), 0);
    ASSERT_EQ(db.Open(bvplatform::EnsureDataFile(QStringLiteral("Database/geo.db"))), 0);
    int checked = 0;
    for (int rc = db.QueryA("SELECT DISTINCT numUnitsH FROM tblGrids;"); rc == 1; rc = db.NextRow()) {
        int unit = 0;
        ASSERT_EQ(db.GetFieldInt("numUnitsH", unit), 0);
        double metres = 0.0;
        EXPECT_TRUE(MetresPerLinearUnit(unit, metres)) << unit;
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

} // namespace
