// Local construction grids against PROJ's two-dimensional Helmert transformation.
#include "PeerTools.h"
#include "geodesy/ConstructionGrid.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cmath>

using geotest::Point3;
using geotest::RunPeer;

namespace {

// Rotation is in degrees. The origin is a point in the map grid, while the translation is added in
// the local grid after rotating and scaling. The other fields keep their defaults.
CCoordSys Local(double rotation, double scale, double ox, double oy, double tx, double ty)
{
    CCoordSys r;
    r.localAxisRotation = rotation;
    r.localScaleFactor = scale;
    r.localOriginX = ox;
    r.localOriginY = oy;
    r.localTranslationX = tx;
    r.localTranslationY = ty;
    return r;
}

} // namespace

TEST(ConstructionGrid, QuarterTurnExample)
{
    CConstructionGrid g;
    g.Init(Local(90.0, 1.0, 1000.0, 2000.0, 0.0, 0.0));
    ASSERT_TRUE(g.HasParameters());
    // Forward converts in place. The point lies 100 north of the origin, so with a quarter turn
    // the local easting is 0 * cos 90 + 100 * sin 90 = 100 and the northing is 0.
    double e = 1000.0, n = 2100.0;
    EXPECT_EQ(g.Forward(e, n), 0);
    EXPECT_NEAR(e, 100.0, 1e-9);
    EXPECT_NEAR(n, 0.0, 1e-9);
    // Due east of the origin: negative local northing.
    e = 1100.0;
    n = 2000.0;
    g.Forward(e, n);
    EXPECT_NEAR(e, 0.0, 1e-9);
    EXPECT_NEAR(n, -100.0, 1e-9);
}

// The two failures differ in their outputs: a grid without parameters gives zeros, one with a zero
// scale gives NaN. Both return -1 in either direction.
TEST(ConstructionGrid, WithoutParametersOrScaleNothingIsConverted)
{
    CConstructionGrid g;
    g.Init(CCoordSys());
    EXPECT_FALSE(g.HasParameters());
    double e = 5.0, n = 6.0;
    EXPECT_EQ(g.Forward(e, n), -1);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(n, 0.0);
    // The failed call has overwritten both values, so they are set again to show that Inverse
    // clears them itself.
    e = 5.0;
    n = 6.0;
    EXPECT_EQ(g.Inverse(e, n), -1);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(n, 0.0);

    // A grid with a rotation but no scale cannot be used either way.
    g.Init(Local(12.0, 0.0, 100.0, 200.0, 0.0, 0.0));
    ASSERT_TRUE(g.HasParameters());
    e = 5.0;
    n = 6.0;
    EXPECT_EQ(g.Forward(e, n), -1);
    // NaN compares unequal even to itself, so isnan is needed here.
    EXPECT_TRUE(std::isnan(e) && std::isnan(n));
    e = 5.0;
    n = 6.0;
    EXPECT_EQ(g.Inverse(e, n), -1);
    EXPECT_TRUE(std::isnan(e) && std::isnan(n));
}

TEST(ConstructionGrid, AgreesWithProjHelmertAndRoundTrips)
{
    BV_REQUIRE_PEER("cct");
    struct Case {
        double rotation, scale, ox, oy, tx, ty;
    };
    // The cases cover a negative angle, one beyond 90 degrees, one just short of a full turn, and
    // pure scaling with a shift. In the latter, point (1000, 2100) becomes 2 * 1000 + 10 = 2010
    // and 2 * 2100 + 20 = 4220.
    const Case cases[] = {
        {90.0, 1.0, 1000.0, 2000.0, 0.0, 0.0},
        {-37.25, 1.000125, 431250.5, 5411820.25, 1000.0, 5000.0},
        {123.456789, 0.9996, 500000.0, 0.0, -250.0, 75.5},
        {0.0, 2.0, 0.0, 0.0, 10.0, 20.0},
        {359.9, 0.3048, 2000000.0, 6000000.0, 0.0, 0.0},
    };
    const std::vector<Point3> points = {
        {431000.0, 5411000.0, 0.0}, {1000.0, 2100.0, 0.0}, {-12345.678, 987654.321, 0.0}, {2000123.4, 6000456.7, 0.0}};
    for (const Case& c : cases) {
        // Map grid -> local: move the origin to zero, then rotate (seconds of arc), scale and translate.
        const QString pipeline =
            QString::asprintf("+proj=pipeline +step +proj=affine +xoff=%.17g +yoff=%.17g "
                              "+step +proj=helmert +x=%.17g +y=%.17g +theta=%.17g +s=%.17g",
                              -c.ox, -c.oy, c.tx, c.ty, c.rotation * 3600.0, c.scale);
        // The peer prints six decimals, well below the 0.001 tolerance. Splitting at the blanks
        // passes each pipeline parameter as its own argument.
        const std::vector<Point3> peer = RunPeer(
            QStringLiteral("cct"),
            QStringList{QStringLiteral("-d"), QStringLiteral("6")} << pipeline.split(QLatin1Char(' ')), points);
        // The results are indexed by point below, so a short answer has to stop the test here.
        ASSERT_EQ(peer.size(), points.size()) << pipeline.toStdString();

        CConstructionGrid g;
        g.Init(Local(c.rotation, c.scale, c.ox, c.oy, c.tx, c.ty));
        for (size_t i = 0; i < points.size(); ++i) {
            double e = points[i][0], n = points[i][1];
            ASSERT_EQ(g.Forward(e, n), 0);
            EXPECT_NEAR(e, peer[i][0], 0.001) << c.rotation << " point " << i;
            EXPECT_NEAR(n, peer[i][1], 0.001) << c.rotation << " point " << i;
            // Inverse starts from the values Forward has just left in e and n, so it has to
            // restore the original point.
            ASSERT_EQ(g.Inverse(e, n), 0);
            EXPECT_NEAR(e, points[i][0], 0.0001) << c.rotation << " point " << i;
            EXPECT_NEAR(n, points[i][1], 0.0001) << c.rotation << " point " << i;
        }
    }
}
