// Geocentric conversion against cct, unit factors against the EPSG dataset.
#include "PeerTools.h"
#include "geodesy/Projections.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QFileInfo>
#include <cmath>

using geotest::Args;
using geotest::Point3;
using geotest::RunPeer;

// Checks coordinate and unit conversions against independent programs and against properties that
// must hold without them. The first test runs both directions beside cct. The next two cover
// inputs that have no finite answer and the sphere, where the expected distance from the centre
// can be worked out by hand. The unit tests read the factors through sqlite3, then check unknown
// codes and the way to metres and back.
TEST(Geocentric, AgreesWithCctAndRoundTrips)
{
    BV_REQUIRE_PEER("cct");
    CCoordSys intl;
    intl.axisA = 6378388.0;
    intl.inverseFlattening = 297.0;
    // (longitude, latitude, height): ordinary points, the poles, the antimeridian, deep and high.
    const std::vector<Point3> points = {
        {2.0, 48.0, 100.0},      {-70.0, -33.0, -45.0}, {0.0, 90.0, 0.0},       {135.0, -90.0, 12.0},
        {180.0, 0.0, 0.0},       {-45.0, 1e-9, 5.0},    {10.0, 60.0, 20200000.0}, {33.0, -12.5, -6000000.0},
    };
    // The cart step works in radians, so unitconvert must turn the degrees of the points into
    // radians first. Six decimals keep the rounding of the printed metres far below the tolerances
    // used on them.
    const std::vector<Point3> peer = RunPeer(
        QStringLiteral("cct"),
        QStringList{QStringLiteral("-d"), QStringLiteral("6")}
            << Args("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +a=6378388 +rf=297"),
        points);
    ASSERT_EQ(peer.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        double X, Y, Z;
        // The points hold longitude first while the function takes latitude first, hence index 1
        // before index 0.
        GeodeticToGeocentric(DegToRad(points[i][1]), DegToRad(points[i][0]), points[i][2], intl, X, Y, Z);
        EXPECT_NEAR(X, peer[i][0], 0.001) << i;
        EXPECT_NEAR(Y, peer[i][1], 0.001) << i;
        EXPECT_NEAR(Z, peer[i][2], 0.001) << i;

        double lat, lon, h;
        // The inverse starts from the peer's X, Y, Z, so an error in the forward conversion cannot
        // cancel out here.
        GeocentricToGeodetic(peer[i][0], peer[i][1], peer[i][2], intl, lat, lon, h);
        // One degree of latitude is about 111320 m, which turns the tolerance into a tenth of a
        // millimetre on the ground.
        EXPECT_NEAR(RadToDeg(lat) * 111320.0, points[i][1] * 111320.0, 0.0001) << i;
        // At the poles all meridians meet, so longitude has no unique value to compare.
        if (std::fabs(points[i][1]) < 90.0) {
            // The remainder treats -180 and 180 as equal: their difference of -360 becomes 0. The
            // cosine shrinks the degree to its length on that parallel.
            EXPECT_NEAR(std::remainder(RadToDeg(lon) - points[i][0], 360.0) * 111320.0 *
                            std::cos(DegToRad(points[i][1])),
                        0.0, 0.0001)
                << i;
        }
        EXPECT_NEAR(h, points[i][2], 0.0001) << i;
    }
}

TEST(Geocentric, UnconvertiblePointsGiveNonFiniteResults)
{
    CCoordSys wgs84;
    // Finite starting values make the NaN check fail if the call returns without writing its
    // outputs.
    double lat = 1, lon = 1, h = 1;
    GeocentricToGeodetic(0.0, 0.0, 0.0, wgs84, lat, lon, h);
    EXPECT_TRUE(std::isnan(lat) && std::isnan(lon) && std::isnan(h));
    const double nan = std::nan("");
    GeocentricToGeodetic(nan, 1.0, 2.0, wgs84, lat, lon, h);   // must return, not loop
    EXPECT_FALSE(std::isfinite(lat));
    GeocentricToGeodetic(HUGE_VAL, 1.0, 2.0, wgs84, lat, lon, h);
    EXPECT_FALSE(std::isfinite(lat) && std::isfinite(h));
}

TEST(Geocentric, SphereUsesTheRadius)
{
    CCoordSys sphere;
    sphere.axisA = 6371000.0;
    sphere.inverseFlattening = 0.0;
    double X, Y, Z;
    GeodeticToGeocentric(DegToRad(30.0), DegToRad(60.0), 1000.0, sphere, X, Y, Z);
    // On a sphere the height adds directly to the radius: 6371000 + 1000 = 6372000.
    EXPECT_NEAR(std::sqrt(X * X + Y * Y + Z * Z), 6372000.0, 1e-6);
    double lat, lon, h;
    GeocentricToGeodetic(X, Y, Z, sphere, lat, lon, h);
    EXPECT_NEAR(RadToDeg(lat), 30.0, 1e-12);
    EXPECT_NEAR(RadToDeg(lon), 60.0, 1e-12);
    EXPECT_NEAR(h, 1000.0, 1e-6);
}

TEST(Units, FactorsAreThoseOfTheEpsgDataset)
{
    const QString db = geotest::ProjDatabase();
    BV_REQUIRE_PEER("sqlite3");
    BV_REQUIRE_PEER_FILE(db);
    const int codes[] = {9001, 9002, 9003, 9005, 9031, 9033, 9034, 9035, 9036, 9037, 9038, 9039,
                         9040, 9041, 9042, 9043, 9062, 9080, 9084, 9093, 9094, 9095, 9097, 9098,
                         9300, 9301, 9302};
    QString list;
    for (int c : codes)
        list += (list.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(c);
    int exitCode = 0;
    // Seventeen significant digits are enough to restore the same double from the text.
    const QByteArray out = bvtest::RunProgram(
        QStringLiteral("sqlite3"),
        {db, QStringLiteral("SELECT code, printf('%.17g', conv_factor) FROM unit_of_measure WHERE auth_name = "
                            "'EPSG' AND code IN (%1)")
                 .arg(list)},
        {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    int seen = 0;
    for (const QByteArray& row : out.split('\n')) {
        const QList<QByteArray> f = row.split('|');
        // The text after the final newline is an empty row without two fields, so it is passed
        // over.
        if (f.size() != 2)
            continue;
        const int code = f[0].toInt();
        const double factor = f[1].toDouble();
        EXPECT_NEAR(UnitsToMetres(code, 1.0), factor, factor * 1e-15) << code;
        EXPECT_NEAR(MetresToUnits(code, factor), 1.0, 1e-15) << code;
        ++seen;
    }
    // Without this count, a code missing from the dataset would go unchecked and the test would
    // still pass.
    EXPECT_EQ(seen, static_cast<int>(std::size(codes)));
}

TEST(Units, UnknownCodesAreRefusedAndRoundTripsAreExact)
{
    for (int code : {0, 9001})
        EXPECT_EQ(UnitsToMetres(code, 123.456), 123.456) << code;
    // A code the table does not know is not a metre: the value cannot be converted.
    for (int code : {1234, 9999, -5}) {
        EXPECT_TRUE(std::isnan(UnitsToMetres(code, 123.456))) << code;
        EXPECT_TRUE(std::isnan(MetresToUnits(code, 123.456))) << code;
    }
    // Both directions share one factor, so a value survives the way to metres and back.
    for (int code : {9002, 9003, 9037, 9095}) {
        for (double v : {0.1, 1234567.891, -98765.4321, 5e6}) {
            const double back = MetresToUnits(code, UnitsToMetres(code, v));
            // The bound is just above 2^-52, leaving room for a last-digit rounding from the two
            // conversions.
            EXPECT_NEAR(back, v, std::fabs(v) * 2.3e-16) << code;
        }
    }
}
