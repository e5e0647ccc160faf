// Datum shifts of the generated geodesy database against PROJ: positions on datums that EPSG ties
// to WGS84 by a Molodensky-Badekas transformation, a chain of steps, a geographic offset, an
// inverted or a plain Helmert transformation convert to WGS84 as cct does with PROJ's own pipeline
// for the same transformation.
#include "PeerTools.h"
#include "geodesy/Cfg.h"
#include "geodesy/CoordSys.h"
#include "geodesy/Projections.h"
#include "platform/PlatformPaths.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QFileInfo>

using geotest::Point3;

namespace {

const QString kProjDb = QStringLiteral("/usr/share/proj/proj.db");

// PROJ's pipeline of one EPSG transformation or chain.
QStringList OperationPipeline(int code)
{
    int exitCode = 0;
    const QStringList args = {"-k", "operation", QStringLiteral("EPSG:%1").arg(code), "-o", "PROJ", "-q",
                              "--single-line"};
    const QString text = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("projinfo"), args, {}, &exitCode));
    if (exitCode != 0)
        return {};
    return text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// PROJ's best pipeline between two systems that needs no grid (the first it lists).
QStringList BestPipeline(int source, int target)
{
    int exitCode = 0;
    const QString text = QString::fromUtf8(bvtest::RunProgram(
        QStringLiteral("projinfo"),
        {"-s", QStringLiteral("EPSG:%1").arg(source), "-t", QStringLiteral("EPSG:%1").arg(target), "--spatial-test",
         "intersects", "--grid-check", "discard_missing", "-o", "PROJ", "-q", "--single-line"},
        {}, &exitCode));
    if (exitCode != 0)
        return {};
    return text.section(QLatin1Char('\n'), 0, 0).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Positions (longitude, latitude) through cct; PROJ's pipelines of EPSG systems take and give
// latitude first.
std::vector<Point3> PeerToWgs84(const QStringList& pipeline, bool inverse, const std::vector<Point3>& points)
{
    std::vector<Point3> swapped;
    for (const Point3& p : points)
        swapped.push_back({p[1], p[0], 0.0});
    QStringList args{"-d", "9"};
    if (inverse)
        args << "-I";
    args += pipeline;
    std::vector<Point3> out = geotest::RunPeer(QStringLiteral("cct"), args, swapped);
    for (Point3& p : out)
        std::swap(p[0], p[1]);
    return out;
}

void ExpectHorizontallyClose(const std::vector<Point3>& ours, const std::vector<Point3>& peer, double tolerance,
                             const std::string& what)
{
    ASSERT_EQ(ours.size(), peer.size()) << what;
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_LT(geotest::GroundDistance(peer[i][1], peer[i][0], ours[i][1], ours[i][0]), tolerance)
            << what << " point " << i << ": " << ours[i][1] << " " << ours[i][0] << " vs " << peer[i][1] << " "
            << peer[i][0];
}

struct Case {
    int datum;          // geographic 2D system
    int operation;      // the EPSG transformation PROJ runs; 0 for PROJ's best between the systems
    bool inverse;       // the transformation is given from WGS84
    double tolerance;   // metres: a few centimetres where the shift is exact, the fitted residual otherwise
    std::vector<Point3> points;   // longitude, latitude inside the area of use
};

} // namespace

TEST(GeoDbDatumShift, DatumsConvertToWgs84AsThePeersTransformationDoes)
{
    BV_REQUIRE_PEER("cct");
    BV_REQUIRE_PEER("projinfo");
    const QString geoDb = bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db"));
    ASSERT_TRUE(QFileInfo::exists(geoDb)) << "the generated geo.db is not staged";

    const std::vector<Case> cases = {
        // Molodensky-Badekas, turned into a Helmert shift about the origin.
        {4162, 5191, false, 0.02, {{127.0, 37.5, 0}, {129.0, 35.1, 0}, {126.5, 34.5, 0}}},    // Korean 1985
        {8428, 8438, false, 0.02, {{113.54, 22.19, 0}, {113.56, 22.13, 0}}},                 // Macao 1920
        {4181, 5484, false, 0.02, {{6.13, 49.61, 0}, {5.9, 50.1, 0}}},                      // LUREF
        {4695, 4068, false, 0.02, {{27.48, -11.66, 0}, {26.8, -10.98, 0}}},                 // Katanga 1955
        // Chains the dataset names: a longitude rotation before Molodensky-Badekas, two Helmert steps.
        {5132, 5192, false, 0.02, {{127.0, 37.5, 0}, {129.0, 35.1, 0}}},                    // Tokyo 1892
        {4751, 8659, false, 0.02, {{101.7, 3.1, 0}, {100.3, 5.4, 0}, {103.8, 1.5, 0}}},     // Kertau (RSO)
        {4197, 8631, false, 0.02, {{13.4, 9.3, 0}}},                                        // Garoua
        // Two transformations through an intermediate system, as PROJ composes them.
        {5681, 0, false, 0.02, {{8.7, 50.1, 0}, {13.4, 52.5, 0}, {11.6, 48.1, 0}}},          // DB_REF
        {4741, 0, false, 0.02, {{-6.8, 62.0, 0}, {-6.9, 61.6, 0}}},                        // FD54
        // Geographic offsets: seven parameters fitted over the area of use (residuals 0.68 m
        // and 10.05 m, the latter from the change of ellipsoid the offset makes).
        {4600, 1447, false, 0.7, {{-63.05, 18.22, 0}, {-63.1, 18.2, 0}}},                  // Anguilla 1957
        {4120, 8643, false, 10.1, {{23.73, 37.98, 0}, {22.94, 40.64, 0}, {25.1, 35.3, 0}}}, // Greek
        // Superseded transformations left out: the current ones.
        {4289, 4833, false, 0.02, {{4.9, 52.37, 0}, {5.9, 51.9, 0}, {6.5, 53.2, 0}}},        // Amersfoort
        {4149, 1766, false, 0.02, {{7.45, 46.95, 0}, {8.54, 47.37, 0}, {6.15, 46.2, 0}}},    // CH1903
        {4124, 1896, false, 0.02, {{18.07, 59.33, 0}, {13.0, 55.6, 0}}},                    // RT90
        {4156, 15965, false, 0.02, {{14.42, 50.08, 0}, {17.11, 48.15, 0}}},                 // S-JTSK
        // Plain Helmert shifts, and one given from WGS84 and inverted.
        {4245, 1158, false, 0.02, {{101.7, 3.1, 0}}},                                       // Kertau 1968
        {4230, 1133, false, 0.02, {{-3.7, 40.4, 0}, {10.0, 50.0, 0}}},                      // ED50
        {4277, 1314, false, 0.02, {{-1.5, 52.0, 0}, {-3.2, 55.9, 0}}},                      // OSGB36
        {6990, 9189, true, 0.02, {{35.2, 31.8, 0}, {34.8, 32.1, 0}}},                       // IG05/12 Intermediate CRS
    };

    CCfg cfg;
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    CCoordSys wgs84;
    ASSERT_EQ(cfg.LoadDatum(4326, wgs84), 0);
    std::vector<CCoordSys> datums(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        ASSERT_EQ(cfg.LoadDatum(cases[i].datum, datums[i]), 0) << cases[i].datum;
    cfg.CloseDatabase();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string what = "datum " + std::to_string(c.datum) + " by EPSG:" + std::to_string(c.operation);
        EXPECT_NE(datums[i].datumMethod, 0) << what << " has no shift";
        const QStringList pipeline = c.operation ? OperationPipeline(c.operation) : BestPipeline(c.datum, 4326);
        ASSERT_FALSE(pipeline.isEmpty()) << what;
        const std::vector<Point3> peer = PeerToWgs84(pipeline, c.inverse, c.points);
        ASSERT_EQ(peer.size(), c.points.size()) << what << ": cct gave no answer";
        const std::vector<Point3> ours = geotest::TransformPoints(datums[i], wgs84, c.points);
        ExpectHorizontallyClose(ours, peer, c.tolerance, what);
        // And back: WGS84 to the datum lands on the starting positions.
        const std::vector<Point3> back = geotest::TransformPoints(wgs84, datums[i], peer);
        ExpectHorizontallyClose(back, c.points, c.tolerance, what + " backwards");
    }
}

TEST(GeoDbDatumShift, RdNewConvertsAsPeersBestTransformation)
{
    // The Dutch grid on Amersfoort takes the current transformation, no longer the one ten metres
    // off that EPSG superseded.
    BV_REQUIRE_PEER("cct");
    BV_REQUIRE_PEER("projinfo");
    CCfg cfg;
    CCoordSys rd, wgs84;
    ASSERT_EQ(cfg.LoadGrid(28992, rd), 0);
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    ASSERT_EQ(cfg.LoadDatum(4326, wgs84), 0);
    cfg.CloseDatabase();

    const std::vector<Point3> grid = {{121687.0, 487484.0, 0}, {155000.0, 463000.0, 0}, {233000.0, 582000.0, 0},
                                      {30000.0, 390000.0, 0}};
    const QStringList pipeline = BestPipeline(28992, 4326);
    ASSERT_FALSE(pipeline.isEmpty());
    ASSERT_TRUE(pipeline.join(' ').contains("+x=565.4171"))
        << "PROJ's best is not EPSG:4833: " << qPrintable(pipeline.join(' '));
    QStringList args{"-d", "9"};
    args += pipeline;
    std::vector<Point3> peer = geotest::RunPeer(QStringLiteral("cct"), args, grid);
    ASSERT_EQ(peer.size(), grid.size());
    for (Point3& p : peer)
        std::swap(p[0], p[1]);
    const std::vector<Point3> ours =
        geotest::TransformPoints(rd, wgs84, grid, geotest::Coords::Grid, geotest::Coords::Geographic);
    ExpectHorizontallyClose(ours, peer, 0.02, "RD New");
}
