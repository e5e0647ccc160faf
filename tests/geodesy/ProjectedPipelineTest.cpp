// The whole road with projected systems: units, local grids and datum shifts around a transverse
// Mercator grid, checked against PROJ.
#include "PeerTools.h"
#include "geodesy/Projections.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QFile>
#include <cmath>

using geotest::Args;
using geotest::Point3;
using geotest::RunPeer;
using geotest::Coords;
using geotest::ExpectGeographicClose;
using geotest::TransformPoints;

namespace {

// The record keeps its false easting in its own horizontal unit, so the 500000 m are converted
// first: with unit 9003, the US survey foot, the field becomes 500000 / 0.3048006096 = 1640416.67.
CCoordSys Utm31(int unit = 9001)
{
    CCoordSys r;
    r.projectionMethod = 160;
    r.gridId = 32631;
    r.longitudeOrigin = 3.0;
    r.scaleFactor = 0.9996;
    r.horizontalUnit = unit;
    r.falseEasting = MetresToUnits(unit, 500000.0);
    return r;
}

// Puts a geographic or projected record on another ellipsoid with a three-parameter datum shift.
// The axis, flattening and deltas repeat the +a, +rf and +towgs84 values in the PROJ strings of
// the tests below, so both must change together.
CCoordSys Ed50(CCoordSys r)
{
    r.axisA = 6378388.0;
    r.inverseFlattening = 297.0;
    r.datumId = 4230;
    r.datumMethod = 1;
    r.deltaX = -87.0;
    r.deltaY = -98.0;
    r.deltaZ = -121.0;
    return r;
}

// Lays a local grid over a map grid. The rotation, scale, origin and translation repeat the
// numbers of the cct pipeline in LocalGridAgreesWithProjPipeline, where the map grid is in metres.
// The round-trip test also applies them to a grid in another unit, where no peer is consulted.
CCoordSys WithLocalGrid(CCoordSys r)
{
    r.localAxisRotation = 30.0;
    r.localScaleFactor = 1.0002;
    r.localOriginX = 431000.0;
    r.localOriginY = 5411000.0;
    r.localTranslationX = 1000.0;
    r.localTranslationY = 2000.0;
    r.localGridId = 7;
    return r;
}

// (longitude, latitude, height) within two degrees of the central meridian.
const std::vector<Point3> kGeographic = {
    {3.0, 48.0, 0.0}, {1.2, 43.5, 150.0}, {4.9, 51.9, -20.0}, {2.35, 0.5, 0.0}, {3.7, 71.0, 40.0}, {1.05, -33.3, 5.0},
};

// Compares axis by axis in the unit of the lists. A NaN on either side fails EXPECT_NEAR, so a
// point that was not converted cannot pass.
void ExpectGridClose(const std::vector<Point3>& ours, const std::vector<Point3>& peer, double tolerance,
                     const char* what)
{
    ASSERT_EQ(ours.size(), peer.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_NEAR(ours[i][0], peer[i][0], tolerance) << what << " easting of point " << i;
        EXPECT_NEAR(ours[i][1], peer[i][1], tolerance) << what << " northing of point " << i;
        EXPECT_NEAR(ours[i][2], peer[i][2], tolerance) << what << " height of point " << i;
    }
}

// Builds the cs2cs command line. The -f format is needed because cs2cs prints geographic results
// in degrees, minutes and seconds by default, which RunPeer could not read as plain numbers; --3d
// lets the height take part in the datum change.
QStringList Cs2cs(const char* from, const char* to)
{
    return QStringList{QStringLiteral("--3d"), QStringLiteral("-f"), QStringLiteral("%.9f")} << Args(from)
                                                                                            << QStringLiteral("+to")
                                                                                            << Args(to);
}

} // namespace

TEST(ProjectedPipeline, UnitsAndDatumsAgreeWithCs2cs)
{
    BV_REQUIRE_PEER("cs2cs");
    const char* wgs84 = "+proj=longlat +datum=WGS84 +type=crs";
    const char* ed50 = "+proj=longlat +a=6378388 +rf=297 +towgs84=-87,-98,-121 +type=crs";
    const char* utm = "+proj=utm +zone=31 +datum=WGS84 +approx +type=crs";
    const char* utmFeet = "+proj=utm +zone=31 +datum=WGS84 +units=us-ft +vunits=m +approx +type=crs";
    const char* utmEd50 = "+proj=utm +zone=31 +a=6378388 +rf=297 +towgs84=-87,-98,-121 +approx +type=crs";

    // Holds one conversion twice, as our records and as PROJ definitions. The two descriptions
    // must agree, since a mismatch looks just like a conversion error.
    struct Case {
        const char* what;
        CCoordSys source, target;
        const char* from;
        const char* to;
    };
    const Case forward[] = {
        {"WGS84 to UTM", CCoordSys(), Utm31(), wgs84, utm},
        {"WGS84 to UTM in US survey feet", CCoordSys(), Utm31(9003), wgs84, utmFeet},
        {"ED50 to WGS84 UTM", Ed50(CCoordSys()), Utm31(), ed50, utm},
        {"WGS84 to ED50 UTM", CCoordSys(), Ed50(Utm31()), wgs84, utmEd50},
    };
    for (const Case& c : forward) {
        const std::vector<Point3> peer = RunPeer(QStringLiteral("cs2cs"), Cs2cs(c.from, c.to), kGeographic);
        ASSERT_FALSE(peer.empty()) << c.what;
        // Turns the millimetre tolerance into the unit of the target grid: for US survey feet the
        // factor is 3.28083, so 0.001 m becomes 0.00328 ft.
        const double feet = c.target.horizontalUnit == 9003 ? 1.0 / 0.3048006096012192 : 1.0;
        ExpectGridClose(TransformPoints(c.source, c.target, kGeographic, Coords::Geographic, Coords::Grid), peer,
                        0.001 * feet, c.what);

        // And back again: the peer's grid coordinates to geographic.
        const std::vector<Point3> back = TransformPoints(c.target, c.source, peer, Coords::Grid, Coords::Geographic);
        // Both inverses start from the peer's grid points, so an error in our forward conversion
        // cannot cancel against the same error on the way back.
        const std::vector<Point3> peerBack = RunPeer(QStringLiteral("cs2cs"), Cs2cs(c.to, c.from), peer);
        ASSERT_FALSE(peerBack.empty()) << c.what;
        ExpectGeographicClose(back, peerBack, 0.001, c.what);
    }

    // Grid to grid across datums, feet on one side.
    const std::vector<Point3> grid =
        TransformPoints(CCoordSys(), Utm31(), kGeographic, Coords::Geographic, Coords::Grid);
    // The input grid is our own forward result, which the first case of the loop has already
    // compared with PROJ. Both systems here are in metres, so the tolerance needs no factor.
    const std::vector<Point3> peer = RunPeer(QStringLiteral("cs2cs"), Cs2cs(utm, utmEd50), grid);
    ASSERT_FALSE(peer.empty());
    ExpectGridClose(TransformPoints(Utm31(), Ed50(Utm31()), grid, Coords::Grid, Coords::Grid), peer, 0.001,
                    "UTM WGS84 to UTM ED50");
}

// The pipeline starts with a unit conversion because RunPeer feeds degrees while PROJ's projection
// steps take radians. With +theta the helmert step is two-dimensional, and its +s is the scale
// factor itself, not parts per million.
TEST(ProjectedPipeline, LocalGridAgreesWithProjPipeline)
{
    BV_REQUIRE_PEER("cct");
    // The map grid is UTM in metres; the local grid follows it: shift to the origin, turn by
    // 30 degrees (108000 seconds of arc), scale and translate.
    const QStringList pipeline =
        QStringList{QStringLiteral("-d"), QStringLiteral("6")}
        << Args("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                "+step +proj=utm +zone=31 +ellps=WGS84 +approx "
                "+step +proj=affine +xoff=-431000 +yoff=-5411000 "
                "+step +proj=helmert +x=1000 +y=2000 +theta=108000 +s=1.0002");
    const CCoordSys local = WithLocalGrid(Utm31());
    const std::vector<Point3> peer = RunPeer(QStringLiteral("cct"), pipeline, kGeographic);
    ASSERT_FALSE(peer.empty());
    const std::vector<Point3> ours = TransformPoints(CCoordSys(), local, kGeographic, Coords::Geographic, Coords::Grid);
    ExpectGridClose(ours, peer, 0.001, "to the local grid");

    QStringList inverse = pipeline;
    // The option has to stand before the operation. It runs the steps in reverse order, so the
    // unit conversion comes last and the output is in degrees again.
    inverse.prepend(QStringLiteral("-I"));
    const std::vector<Point3> peerBack = RunPeer(QStringLiteral("cct"), inverse, peer);
    ASSERT_FALSE(peerBack.empty());
    ExpectGeographicClose(TransformPoints(local, CCoordSys(), peer, Coords::Grid, Coords::Geographic), peerBack, 0.001,
                          "from the local grid");
}

// Needs no peer program, so it still checks the conversions on a machine without PROJ's tools.
TEST(ProjectedPipeline, RoundTripsReturnThePoint)
{
    const CCoordSys systems[] = {Utm31(), Utm31(9003), Ed50(Utm31()), WithLocalGrid(Utm31()),
                                 WithLocalGrid(Ed50(Utm31(9002)))};
    for (const CCoordSys& grid : systems) {
        const std::vector<Point3> there =
            TransformPoints(CCoordSys(), grid, kGeographic, Coords::Geographic, Coords::Grid);
        const std::vector<Point3> back = TransformPoints(grid, CCoordSys(), there, Coords::Grid, Coords::Geographic);
        // The 0.1 mm limit covers the height as well, so a datum shift must be undone in all three
        // coordinates.
        ExpectGeographicClose(back, kGeographic, 0.0001, "geographic round trip");
    }
    // Equal projected systems: no datum step, but both projections run.
    const std::vector<Point3> grid =
        TransformPoints(CCoordSys(), Ed50(Utm31(9003)), kGeographic, Coords::Geographic, Coords::Grid);
    // The tolerance is in the unit of the grid, here feet, so it is about 0.03 mm.
    ExpectGridClose(TransformPoints(Ed50(Utm31(9003)), Ed50(Utm31(9003)), grid, Coords::Grid, Coords::Grid), grid,
                    0.0001, "same system");
}

// Catalogue records carry the bare grid folder in the correction grid fields when a system has no
// correction grid: such a field names no file, so nothing is loaded or logged and points convert.
TEST(ProjectedPipeline, GridFolderWithoutAFileNamesNoCorrectionGrid)
{
    EXPECT_FALSE(NamesGridFile(QString()));
    // The dot in the folder name v1.2 must not make a path that ends in a slash look like a file
    // name.
    EXPECT_FALSE(NamesGridFile(QStringLiteral("/data/v1.2/Grids/")));
    EXPECT_FALSE(NamesGridFile(QStringLiteral("/data/Grids/.hidden")));
    EXPECT_TRUE(NamesGridFile(QStringLiteral("/data/Grids/east.grd")));
    EXPECT_TRUE(NamesGridFile(QStringLiteral("east.grd")));

    const QString trace = bvtest::TempRoot() + QStringLiteral("/data/Tracing/Trace_General.txt");
    // A trace left by an earlier run could already hold the message searched for below.
    QFile::remove(trace);
    CCoordSys utm = Utm31();
    utm.eastingsGridFile = bvtest::TempRoot() + QStringLiteral("/data/Grids/");
    utm.northingsGridFile = utm.eastingsGridFile;
    CCoordSys wgs84;
    const std::vector<Point3> grid = TransformPoints(wgs84, utm, {{3.0, 48.0, 0.0}}, Coords::Geographic, Coords::Grid);
    // The point lies on the central meridian, 3 degrees east, so its easting is the false easting
    // alone.
    EXPECT_NEAR(grid[0][0], 500000.0, 1e-6);
    QFile f(trace);
    // A trace file that does not exist counts as nothing logged: the array stays empty and the
    // check below passes.
    const QByteArray logged = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    EXPECT_FALSE(logged.contains("correction grids")) << logged.constData();
}
