// Datum shifts through the WGS84 hub, checked against PROJ (cs2cs with +towgs84, cct pipelines).
#include "PeerTools.h"
#include "geodesy/Projections.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>

using geotest::Args;
using geotest::Point3;
using geotest::RunPeer;
using geotest::ExpectGeographicClose;
using geotest::TransformPoints;

namespace {

// Compact form of a datum, kept in the order the constants below are brace-initialised, so moving
// or inserting a member would silently shift their values into the wrong fields. Rows that stop
// after ppm take the default prime meridian of 0.
struct Datum {
    double a, rf;
    // 0 means no shift parameters, 1 a three-parameter shift and 2 a seven-parameter one; the
    // cases pair each value with the matching +towgs84 string.
    int method;
    // Translations are in metres, rotations in arc-seconds and scale in parts per million. The
    // rotation signs are those of +towgs84, so the same numbers go to both sides of a comparison
    // unchanged.
    double dx, dy, dz, rx, ry, rz, ppm;
    double pm = 0.0;
};

// Builds a system with no projection: only the ellipsoid, datum and meridian fields are set, and
// everything else keeps the CCoordSys default. The id is a separate argument so that one parameter
// set can be used under different datum numbers.
CCoordSys Geographic(const Datum& d, int datumId)
{
    CCoordSys r;
    r.axisA = d.a;
    r.inverseFlattening = d.rf;
    r.datumMethod = d.method;
    r.deltaX = d.dx;
    r.deltaY = d.dy;
    r.deltaZ = d.dz;
    r.rotationX = d.rx;
    r.rotationY = d.ry;
    r.rotationZ = d.rz;
    r.scalePpm = d.ppm;
    r.primeMeridian = d.pm;
    r.datumId = datumId;
    return r;
}

const Datum kWgs84{6378137.0, 298.257223563, 0, 0, 0, 0, 0, 0, 0, 0};
const Datum kIntl3{6378388.0, 297.0, 1, -87, -98, -121, 0, 0, 0, 0};
const Datum kIntl7{6378388.0, 297.0, 2, -89.5, -93.8, -123.1, 1.2, -0.8, 2.1, 3.5};
const Datum kBessel7{6377397.155, 299.1528128, 2, 598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
// Same ellipsoid as kBessel7 but without a shift, so a transformation to the hub changes latitude
// and height through the ellipsoid alone.
const Datum kBesselNone{6377397.155, 299.1528128, 0, 0, 0, 0, 0, 0, 0, 0};
// The last value is the meridian in degrees east of Greenwich. A point given as longitude 2.0 in
// this system therefore lies at 4.33722917 from Greenwich before the datum shift.
const Datum kParis{6378249.2, 293.4660212936269, 1, -168, -60, 320, 0, 0, 0, 0, 2.33722917};

// Points as (longitude, latitude, height), the order PROJ reads them.
const std::vector<Point3> kPoints = {
    {2.0, 48.0, 100.0},   {-5.5, 36.2, 0.0},   {12.3, 55.7, 2500.0},
    {25.0, 70.0, -30.0},  {-70.0, -33.0, 500.0}, {179.5, -12.0, 10.0},
};

} // namespace

TEST(DatumStep, ParameterShiftsAgreeWithCs2cs)
{
    BV_REQUIRE_PEER("cs2cs");
    struct Case {
        const char* what;
        Datum source;
        int sourceId;
        Datum target;
        int targetId;
        const char* peerSource;
        const char* peerTarget;
    };
    // Each row states one datum twice, as a record and as a PROJ string. Change both together, or
    // the comparison measures the difference between the two descriptions.
    const Case cases[] = {
        {"three parameters to the hub", kIntl3, 4230, kWgs84, 4326,
         "+proj=longlat +a=6378388 +rf=297 +towgs84=-87,-98,-121 +type=crs",
         "+proj=longlat +datum=WGS84 +type=crs"},
        {"three parameters from the hub", kWgs84, 4326, kIntl3, 4230,
         "+proj=longlat +datum=WGS84 +type=crs",
         "+proj=longlat +a=6378388 +rf=297 +towgs84=-87,-98,-121 +type=crs"},
        {"seven parameters to the hub", kIntl7, 4230, kWgs84, 4326,
         "+proj=longlat +a=6378388 +rf=297 +towgs84=-89.5,-93.8,-123.1,1.2,-0.8,2.1,3.5 +type=crs",
         "+proj=longlat +datum=WGS84 +type=crs"},
        {"seven parameters from the hub", kWgs84, 4326, kBessel7, 4314,
         "+proj=longlat +datum=WGS84 +type=crs",
         "+proj=longlat +a=6377397.155 +rf=299.1528128 +towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +type=crs"},
        {"seven parameters on both sides", kIntl7, 4230, kBessel7, 4314,
         "+proj=longlat +a=6378388 +rf=297 +towgs84=-89.5,-93.8,-123.1,1.2,-0.8,2.1,3.5 +type=crs",
         "+proj=longlat +a=6377397.155 +rf=299.1528128 +towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +type=crs"},
        {"ellipsoid change only", kBesselNone, 4314, kWgs84, 4326,
         "+proj=longlat +a=6377397.155 +rf=299.1528128 +towgs84=0,0,0 +type=crs",
         "+proj=longlat +datum=WGS84 +type=crs"},
        {"prime meridian east of Greenwich", kParis, 4807, kWgs84, 4326,
         "+proj=longlat +a=6378249.2 +rf=293.4660212936269 +pm=2.33722917 +towgs84=-168,-60,320 +type=crs",
         "+proj=longlat +datum=WGS84 +type=crs"},
        {"prime meridian on the target side", kWgs84, 4326, kParis, 4807,
         "+proj=longlat +datum=WGS84 +type=crs",
         "+proj=longlat +a=6378249.2 +rf=293.4660212936269 +pm=2.33722917 +towgs84=-168,-60,320 +type=crs"},
    };
    for (const Case& c : cases) {
        // With --3d the heights take part in the datum shift and can be compared too. Twelve
        // decimals of a degree are far finer than the tolerance, so rounding in the printed text
        // plays no role.
        QStringList args{QStringLiteral("--3d"), QStringLiteral("-f"), QStringLiteral("%.12f")};
        args << Args(c.peerSource) << QStringLiteral("+to") << Args(c.peerTarget);
        // For a system with a prime meridian PROJ counts longitudes from that meridian, as we do.
        const std::vector<Point3> peer = RunPeer(QStringLiteral("cs2cs"), args, kPoints);
        // A fatal assertion leaves the whole test, so an empty reply also ends the cases after
        // this one.
        ASSERT_FALSE(peer.empty()) << c.what;
        // The tolerance is in metres: 0.001 is one millimetre on the ground.
        ExpectGeographicClose(
            TransformPoints(Geographic(c.source, c.sourceId), Geographic(c.target, c.targetId), kPoints), peer, 0.001,
            c.what);
    }
}

TEST(DatumStep, CoordinateFrameRotationsAreNegatedPositionVectorRotations)
{
    // A datum published with coordinate-frame rotations is stored with the rotations negated;
    // PROJ applies the published values with its coordinate-frame convention.
    BV_REQUIRE_PEER("cct");
    const double rx = 0.35, ry = -1.1, rz = 2.4;
    // The record holds -0.35, 1.1 and -2.4 where the pipeline has 0.35, -1.1 and 2.4. Translations
    // and scale keep their signs, because the two conventions differ only in the sense of
    // rotation.
    Datum frame{6377397.155, 299.1528128, 2, 582.0, 105.0, 414.0, -rx, -ry, -rz, 8.3};
    // The steps spell out the route to the hub: degrees to radians, geocentric coordinates on the
    // local ellipsoid, the Helmert shift, then back to geographic coordinates on WGS84.
    const char* pipeline =
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
        "+step +proj=cart +a=6377397.155 +rf=299.1528128 "
        "+step +proj=helmert +x=582 +y=105 +z=414 +rx=0.35 +ry=-1.1 +rz=2.4 +s=8.3 +convention=coordinate_frame "
        "+step +inv +proj=cart +ellps=WGS84 "
        "+step +proj=unitconvert +xy_in=rad +xy_out=deg";
    const std::vector<Point3> toHub = RunPeer(QStringLiteral("cct"), QStringList{QStringLiteral("-d"), QStringLiteral("12")} << Args(pipeline), kPoints);
    ASSERT_FALSE(toHub.empty());
    ExpectGeographicClose(TransformPoints(Geographic(frame, 4314), Geographic(kWgs84, 4326), kPoints), toHub, 0.001,
                          "to the hub");

    // -I runs the same pipeline backwards, so the points are now read as WGS84 positions and come
    // out on the local datum.
    const std::vector<Point3> fromHub = RunPeer(
        QStringLiteral("cct"), QStringList{QStringLiteral("-I"), QStringLiteral("-d"), QStringLiteral("12")} << Args(pipeline),
        kPoints);
    ASSERT_FALSE(fromHub.empty());
    ExpectGeographicClose(TransformPoints(Geographic(kWgs84, 4326), Geographic(frame, 4314), kPoints), fromHub, 0.001,
                          "from the hub");
}

TEST(DatumStep, RoundTripsReturnThePoint)
{
    // The reverse Helmert step uses the transposed small-angle rotation (as PROJ does), which closes
    // to the second order of the rotations: below 0.1 mm for rotations under about 0.5".
    const Datum smallRotations{6378388.0, 297.0, 2, -89.5, -93.8, -123.1, 0.25, -0.3, 0.4, 3.5};
    const Datum datums[] = {kIntl3, smallRotations, kBesselNone, kParis};
    for (const Datum& d : datums) {
        const CCoordSys local = Geographic(d, 4230);
        const CCoordSys hub = Geographic(kWgs84, 4326);
        const std::vector<Point3> there = TransformPoints(local, hub, kPoints);
        // The way back starts from the computed points, so the errors of both directions add up in
        // the result.
        const std::vector<Point3> back = TransformPoints(hub, local, there);
        ExpectGeographicClose(back, kPoints, 0.0001, "round trip");
    }
}

TEST(DatumStep, SkippedForEqualDatumsAndSpheres)
{
    CCoordSys shifted = Geographic(kIntl7, 4230);
    CCoordSys sphere = Geographic(kIntl7, 4230);
    sphere.inverseFlattening = 0.0;
    // Makes a wrongly applied step visible: with the sphere as source, the longitude -3.25 would
    // become -1.25 if the meridian were added.
    sphere.primeMeridian = 2.0;
    CCoordSys projectedUnits = Geographic(kWgs84, 4326);
    // A geographic target ignores units and local grid.
    projectedUnits.horizontalUnit = 9002;
    projectedUnits.localTranslationX = 500.0;
    projectedUnits.localScaleFactor = 2.0;

    struct Case {
        const char* what;
        CCoordSys source, target;
    };
    const Case cases[] = {
        {"equal records", shifted, shifted},
        {"sphere as source", sphere, Geographic(kWgs84, 4326)},
        {"sphere as target", Geographic(kWgs84, 4326), sphere},
        {"geographic target with units and local grid", Geographic(kWgs84, 4326), projectedUnits},
    };
    for (const Case& c : cases) {
        CProjections t;
        t.SetSource(c.source);
        t.SetTarget(c.target);
        t.latitude = 48.5;
        t.longitude = -3.25;
        t.height = 12.0;
        // Markers in the projected fields: with a geographic target, Transform must leave them as
        // they are.
        t.easting = 7.0;
        t.northing = 8.0;
        t.Transform();
        // Transform works in place, so the inputs set above are also the expected outputs.
        EXPECT_DOUBLE_EQ(t.latitude, 48.5) << c.what;
        EXPECT_DOUBLE_EQ(t.longitude, -3.25) << c.what;
        EXPECT_DOUBLE_EQ(t.height, 12.0) << c.what;
        EXPECT_EQ(t.easting, 7.0) << c.what;
        EXPECT_EQ(t.northing, 8.0) << c.what;
    }
}

// A datum on an NTv2 grid whose file is missing uses the seven parameters its row also holds,
// in both directions, instead of passing positions through unshifted.
TEST(DatumStep, MissingGridFileFallsBackToTheDatumParameters)
{
    CCoordSys gridDatum = Geographic(kBessel7, 6314);
    // Only the method and the file name differ from the plain record below; the seven parameters
    // stay filled in and are what the fallback needs.
    gridDatum.datumMethod = 5;
    // A newly made temporary folder does not hold this file, so the grid cannot be loaded.
    gridDatum.datumGridFile = bvtest::NewTempFolder(QStringLiteral("nogrid")) + QStringLiteral("/BETA2007.gsb");
    const CCoordSys parameters = Geographic(kBessel7, 6314);
    const CCoordSys wgs84 = Geographic(kWgs84, 6326);
    const std::vector<Point3> points = {{13.4, 52.5, 0.0}, {8.7, 49.1, 120.0}};
    for (bool fromGrid : {true, false}) {
        const std::vector<Point3> ours = fromGrid ? TransformPoints(gridDatum, wgs84, points)
                                                  : TransformPoints(wgs84, gridDatum, points);
        const std::vector<Point3> expected = fromGrid ? TransformPoints(parameters, wgs84, points)
                                                      : TransformPoints(wgs84, parameters, points);
        ASSERT_EQ(ours.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(ours[i][0], expected[i][0], 1e-12);
            EXPECT_NEAR(ours[i][1], expected[i][1], 1e-12);
            // The shift is there: about a hundred metres in Germany.
            EXPECT_GT(geotest::GroundDistance(ours[i][1], ours[i][0], points[i][1], points[i][0]), 50.0);
        }
    }
}
