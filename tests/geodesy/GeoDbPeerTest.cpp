// The generated geodesy database against PROJ: projected systems loaded by number convert WGS84
// positions inside their areas of use as cs2cs does with the same datum parameters, unit factors
// equal the EPSG dataset's, and the staged EGM96 grid gives the separations of cct's vgridshift.
#include "PeerTools.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "foundation/HelperFiles.h"
#include "platform/PlatformPaths.h"
#include "foundation/SQLite.h"
#include "foundation/UnitConverter.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>
#include <atomic>
#include <set>
#include <thread>

namespace {

const QString kProjDb = geotest::ProjDatabase();

QString StagedGeoDb()
{
    return bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db"));
}

struct Sample {
    int code = 0;
    int method = 0;
    double lat[2] = {0, 0};
    double lon[2] = {0, 0};
};

// Projection codes that have a projection class today.
const std::set<int> kServed = {100, 101, 110, 111, 140, 150, 155, 160, 161, 170, 180, 190, 210, 220, 230, 240, 241, 480};
// Conic and azimuthal projection codes.
const std::set<int> kServedConicAzimuthal = {120, 130, 250, 320, 321, 390, 400, 430, 431, 470};
// Cylindrical and world projections with EPSG systems.
const std::set<int> kServedCylindrical = {290, 350};

bool Served(int method)
{
    return kServed.count(method) || kServedConicAzimuthal.count(method) || kServedCylindrical.count(method);
}

// Systems known to differ from the peer by more than a millimetre, with the reason. The list must
// match exactly: a system missing from it that differs fails the test, and so does a listed system
// that has come right (then remove it here). These are always among the systems compared.
const std::map<int, const char*> kExpectedFailures = {
    {9311, "PROJ 9.1's Lambert azimuthal equal-area inverse series misses by 1.4 mm 60 degrees from the "
           "centre (the forward agrees to 1e-5 m)"},
};

// Systems on datums shifted by NTv2 grids are all compared, whatever the spread picks; these are
// among them.
const std::set<int> kGridDatumSystems = {27562, 27232, 3068};

// The full spread (several hundred systems, three peer processes each) runs as its own CTest
// entry labelled "full"; the everyday run compares a smaller spread of every method.
bool FullSample()
{
    const char* v = std::getenv("BV_FULL_SAMPLES");
    return v && std::string(v) == "1";
}

// A spread of systems per method: all of a small method, every n-th of a large one.
std::vector<Sample> PickSamples(CSQLite& geo, CSQLite& proj, std::set<int>& onGridDatums)
{
    const bool full = FullSample();
    std::map<int, std::vector<int>> byMethod;
    for (int rc = geo.QueryA("SELECT g.numId, g.numProjection, d.numMethod FROM tblGrids g LEFT JOIN tblDatums d "
                             "ON d.numId = g.numDatum ORDER BY g.numId");
         rc == 1; rc = geo.NextRow()) {
        int id = 0, method = 0, datumMethod = 0;
        geo.GetFieldInt("numId", id);
        geo.GetFieldInt("numProjection", method);
        geo.GetFieldInt("numMethod", datumMethod);
        if (!Served(method))
            continue;
        byMethod[method].push_back(id);
        if (datumMethod == DatumMethod::NTv2 || datumMethod == DatumMethod::NTv2Reversed)
            onGridDatums.insert(id);
    }
    // Every listed expected failure is compared, whatever the spread picks; so is every system on
    // a grid datum in the full run, and every fourth of them besides the listed ones otherwise.
    std::vector<std::pair<int, int>> picked;   // (method, code)
    std::size_t gridSeen = 0;
    for (const auto& [method, codes] : byMethod) {
        std::size_t want = method == 160 ? 90 : method == 110 || method == 100 ? 30 : codes.size();
        if (!full)
            want = method == 160 ? 24 : method == 110 || method == 100 ? 8 : std::min<std::size_t>(codes.size(), 6);
        const std::size_t step = std::max<std::size_t>(1, codes.size() / want);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            bool onGrid = false;
            if (onGridDatums.count(codes[i]))
                onGrid = full || kGridDatumSystems.count(codes[i]) || gridSeen++ % 4 == 0;
            if ((i % step == 0 && i / step < want) || kExpectedFailures.count(codes[i]) || onGrid)
                picked.push_back({method, codes[i]});
        }
    }
    std::vector<Sample> samples;
    for (const auto& [method, code] : picked) {
        Sample s;
        s.code = code;
        s.method = method;
        if (proj.PrepareA("SELECT e.south_lat, e.north_lat, e.west_lon, e.east_lon FROM usage u JOIN extent e ON "
                          "e.auth_name = u.extent_auth_name AND e.code = u.extent_code WHERE u.object_table_name "
                          "= 'projected_crs' AND u.object_auth_name = 'EPSG' AND u.object_code = ?1 ORDER BY "
                          "e.code LIMIT 1") != 0 ||
            proj.BindString(1, QString::number(s.code)) != 0 || proj.Step() != 1)
            continue;
        double south = 0, north = 0, west = 0, east = 0;
        proj.GetFieldDouble("south_lat", south);
        proj.GetFieldDouble("north_lat", north);
        proj.GetFieldDouble("west_lon", west);
        proj.GetFieldDouble("east_lon", east);
        proj.EndQuery();
        if (east < west)
            east += 360.0;
        // The middle of the area and a point between it and the south-west corner.
        s.lat[0] = (south + north) / 2.0;
        s.lon[0] = (west + east) / 2.0;
        s.lat[1] = (south + s.lat[0]) / 2.0;
        s.lon[1] = (west + s.lon[0]) / 2.0;
        for (double& l : s.lon)
            if (l > 180.0)
                l -= 360.0;
        samples.push_back(s);
    }
    return samples;
}

// The PROJ definition of an EPSG system with our datum parameters in place of PROJ's own.
QStringList PeerDefinition(int code, const CCoordSys& r)
{
    int exitCode = 0;
    const QString text = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("projinfo"),
                                                              {"-o", "PROJ", "-q", QStringLiteral("EPSG:%1").arg(code)},
                                                              {}, &exitCode))
                             .trimmed();
    QStringList args = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if ((exitCode != 0 || text.isEmpty()) && r.projectionMethod == 321) {
        // PROJ strings have no south orientated Bonne: the plain one with both axes turned, the
        // false origin given negated (PROJ adds it before turning).
        QStringList bonne = QString::asprintf("+proj=bonne +lat_1=%.12f +lon_0=%.12f +x_0=%.6f +y_0=%.6f "
                                              "+axis=wsu +units=m",
                                              r.parallelNorth, r.longitudeOrigin, -r.falseEasting,
                                              -r.falseNorthing)
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (r.primeMeridian != 0.0)
            bonne << QString::asprintf("+pm=%.12f", r.primeMeridian);
        args = bonne;
    } else if (exitCode != 0 || text.isEmpty()) {
        if (r.projectionMethod != 101)
            return {};
        // PROJ strings have no west-orientated Lambert conic: the same cone with the x axis turned
        // west and no false easting (the caller adds it).
        args = QString::asprintf("+proj=lcc +lat_1=%.12f +lat_0=%.12f +lon_0=%.12f +k_0=%.12f +x_0=0 +y_0=%.6f "
                                 "+axis=wnu +units=m",
                                 r.latitudeOrigin, r.latitudeOrigin, r.longitudeOrigin,
                                 r.scaleFactor == 0.0 ? 1.0 : r.scaleFactor, r.falseNorthing)
                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    if (text.contains(QStringLiteral("+nadgrids=@null")))
        return args;   // Web Mercator: WGS84 positions on the sphere, as is
    if (r.projectionMethod == 111) {
        // The Belgian variant turns the cone by 29.2985": the same as moving the central meridian
        // by that angle over the cone constant, which a PROJ string can say.
        const double f = 1.0 / r.inverseFlattening, e2 = 2 * f - f * f, e = std::sqrt(e2);
        auto m = [&](double phi) { return std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi)); };
        auto t = [&](double phi) {
            return std::tan(M_PI / 4 - phi / 2) / std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2);
        };
        const double p1 = r.parallelNorth * M_PI / 180, p2 = r.parallelSouth * M_PI / 180;
        const double n = (std::log(m(p1)) - std::log(m(p2))) / (std::log(t(p1)) - std::log(t(p2)));
        for (QString& a : args)
            if (a.startsWith("+lon_0="))
                a = QString::asprintf("+lon_0=%.15f", r.longitudeOrigin + 29.2985 / 3600.0 / n);
    }
    QStringList out;
    for (const QString& a : args) {
        if (a.startsWith("+datum=") || a.startsWith("+ellps=") || a.startsWith("+towgs84=") ||
            a.startsWith("+nadgrids=") || a.startsWith("+a=") || a.startsWith("+b=") || a.startsWith("+rf=") ||
            a.startsWith("+R="))
            continue;
        out << a;
    }
    out << QString::asprintf("+a=%.17g", r.axisA);
    if (r.inverseFlattening == 0.0)
        out << QString::asprintf("+b=%.17g", r.axisA);
    else
        out << QString::asprintf("+rf=%.17g", r.inverseFlattening);
    // Outside its grid a position passes unshifted, on both sides.
    if (r.datumMethod == DatumMethod::NTv2 || r.datumMethod == DatumMethod::NTv2Reversed)
        out << QStringLiteral("+nadgrids=@") + r.datumGridFile + QStringLiteral(",@null");
    else
        out << QString::asprintf("+towgs84=%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", r.deltaX, r.deltaY, r.deltaZ,
                                 r.rotationX, r.rotationY, r.rotationZ, r.scalePpm);
    return out;
}

// The peer's conversion of WGS84 positions to the system (toSystem) or of grid positions back to
// WGS84. cs2cs applies a grid named in +nadgrids from the system's datum to WGS84; a reversed grid
// (method 6) shifts WGS84 onto the datum instead, which a cct pipeline says: the grid forward, then
// the projection, and back through both inverses.
std::vector<geotest::Point3> PeerConvert(const QStringList& definition, const CCoordSys& r,
                                         const std::vector<geotest::Point3>& points, bool toSystem)
{
    if (r.datumMethod != DatumMethod::NTv2Reversed) {
        const QStringList wgs84{"+proj=longlat", "+datum=WGS84", "+no_defs"};
        QStringList args{"-f", toSystem ? "%.6f" : "%.10f"};
        args += toSystem ? wgs84 : definition;
        args << "+to";
        args += toSystem ? definition : wgs84;
        return geotest::RunPeer("cs2cs", args, points);
    }
    QString grid;
    QStringList projection;
    for (const QString& a : definition) {
        if (a.startsWith("+nadgrids="))
            grid = a.mid(10);
        else if (!a.startsWith("+towgs84=") && a != "+no_defs" && !a.startsWith("+type="))
            projection << a;
    }
    const QStringList shift{"+proj=hgridshift", "+grids=" + grid};
    QStringList args{"-d", toSystem ? "6" : "10", "+proj=pipeline"};
    if (toSystem)
        args << "+step" << "+proj=unitconvert" << "+xy_in=deg" << "+xy_out=rad" << "+step" << shift << "+step"
             << projection;
    else
        args << "+step" << "+inv" << projection << "+step" << "+inv" << shift << "+step" << "+proj=unitconvert"
             << "+xy_in=rad" << "+xy_out=deg";
    return geotest::RunPeer("cct", args, points);
}

} // namespace

TEST(GeoDbPeer, ProjectedSystemsConvertAsCs2csWithTheSameParameters)
{
    BV_REQUIRE_PEER("cs2cs");
    BV_REQUIRE_PEER("projinfo");
    BV_REQUIRE_PEER_FILE(kProjDb);
    ASSERT_TRUE(QFileInfo::exists(StagedGeoDb())) << "the generated geo.db is not staged";

    CSQLite geo, proj;
    ASSERT_EQ(geo.Initialize(), 0);
    ASSERT_EQ(proj.Initialize(), 0);
    ASSERT_EQ(geo.Open(StagedGeoDb()), 0);
    ASSERT_EQ(proj.Open(kProjDb), 0);
    std::set<int> onGridDatums;
    const std::vector<Sample> samples = PickSamples(geo, proj, onGridDatums);
    geo.Close();
    proj.Close();
    ASSERT_GE(samples.size(), FullSample() ? 200u : 60u);
    ASSERT_GE(onGridDatums.size(), 60u);
    for (int code : kGridDatumSystems)
        EXPECT_TRUE(onGridDatums.count(code)) << "EPSG:" << code << " is not on a grid datum in geo.db";

    // The records first, then the peer's answers for all of them on a few threads (the peer runs
    // two processes per system), then the comparison.
    CCfg cfg;
    std::vector<CCoordSys> records(samples.size());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        ASSERT_EQ(cfg.LoadGrid(samples[k].code, records[k]), 0) << samples[k].code;
        ASSERT_EQ(records[k].projectionMethod, samples[k].method);
    }
    struct Peer {
        QStringList target;
        std::vector<geotest::Point3> forward;
        std::vector<geotest::Point3> back;
    };
    std::vector<Peer> peers(samples.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k = next++; k < samples.size(); k = next++) {
            const Sample& s = samples[k];
            Peer& p = peers[k];
            p.target = PeerDefinition(s.code, records[k]);
            if (p.target.isEmpty())
                continue;
            p.forward = PeerConvert(p.target, records[k], {{s.lon[0], s.lat[0], 0.0}, {s.lon[1], s.lat[1], 0.0}}, true);
            if (p.forward.size() != 2)
                continue;
            // The way back starts from the peer's grid position at height 0 on the system's own
            // ellipsoid, as a map position carries no height.
            p.back = PeerConvert(p.target, records[k],
                                 {{p.forward[0][0], p.forward[0][1], 0.0}, {p.forward[1][0], p.forward[1][1], 0.0}},
                                 false);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();

    std::map<int, int> perMethod, gridDatumPerMethod;
    QStringList differing;      // not listed, yet more than 1 mm off
    QStringList cameRight;      // listed, yet within 1 mm
    std::set<int> seen;
    int compared = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const Sample& s = samples[k];
        const CCoordSys& record = records[k];
        cfg.SetMapCoordSys(record);
        ASSERT_EQ(cfg.GetMapCoordSys().gridId, s.code);
        ASSERT_FALSE(peers[k].target.isEmpty()) << s.code;
        const std::vector<geotest::Point3>& peer = peers[k].forward;
        const std::vector<geotest::Point3>& peerBack = peers[k].back;
        ASSERT_EQ(peer.size(), 2u) << s.code << " " << peers[k].target.join(' ').toStdString();
        ASSERT_EQ(peerBack.size(), 2u) << s.code;
        const double peerFalseEasting = s.method == 101 ? record.falseEasting : 0.0;

        double worst = 0.0;
        for (int i = 0; i < 2; ++i) {
            double n = 0, e = 0;
            cfg.WGS84ToMap(s.lat[i], s.lon[i], n, e);
            // Both in the system's unit; the difference in metres.
            const double metres = UnitsToMetres(record.horizontalUnit, 1.0);
            const double peerE = peer[i][0] + peerFalseEasting;
            const double forward = std::hypot(e - peerE, n - peer[i][1]) * metres;
            double lat = 0, lon = 0;
            cfg.MapToWGS84(peer[i][1], peerE, lat, lon);
            // PROJ 9.1 inverts the Lambert azimuthal equal-area by a short series that misses by up
            // to 1.6 mm (its own round trips show it). Where no datum shift moves the height (which
            // the way back, starting at height 0, would not get back), the way back is held to the
            // position the peer's grid position came from.
            const bool noShift = record.datumMethod <= 1 && record.deltaX == 0.0 && record.deltaY == 0.0 &&
                                 record.deltaZ == 0.0;
            const bool backToInput = s.method == 120 && noShift;
            const double inverse = backToInput ? geotest::GroundDistance(s.lat[i], s.lon[i], lat, lon)
                                               : geotest::GroundDistance(peerBack[i][1], peerBack[i][0], lat, lon);
            if (qEnvironmentVariableIsSet("BV_GEODB_DEBUG"))
                std::printf("%d pt%d fwd %.5f inv %.5f\n", s.code, i, forward, inverse);
            worst = std::max({worst, std::isfinite(forward) ? forward : 1e9, std::isfinite(inverse) ? inverse : 1e9});
        }
        ++compared;
        ++perMethod[s.method];
        if (onGridDatums.count(s.code))
            ++gridDatumPerMethod[s.method];
        seen.insert(s.code);
        const auto listed = kExpectedFailures.find(s.code);
        const QString line = QString::asprintf("EPSG:%d (method %d, %s): %.4f m", s.code, s.method,
                                               qUtf8Printable(record.projectedName), worst);
        if (worst > 0.001 && listed != kExpectedFailures.end())
            std::printf("  expected failure: %s: %s\n", qUtf8Printable(line), listed->second);
        else if (worst > 0.001)
            differing << line;
        else if (listed != kExpectedFailures.end())
            cameRight << line;
    }
    QString summary;
    for (const auto& [method, count] : perMethod)
        summary += QString::asprintf(" %d:%d", method, count);
    std::printf("compared %d systems, per method:%s\n", compared, qUtf8Printable(summary));
    QString gridSummary;
    int gridCompared = 0;
    for (const auto& [method, count] : gridDatumPerMethod) {
        gridSummary += QString::asprintf(" %d:%d", method, count);
        gridCompared += count;
    }
    std::printf("of them on NTv2 grid datums: %d, per method:%s\n", gridCompared, qUtf8Printable(gridSummary));
    int gridPicked = 0;
    for (const Sample& s : samples)
        gridPicked += onGridDatums.count(s.code) ? 1 : 0;
    if (FullSample()) {
        EXPECT_EQ(gridPicked, static_cast<int>(onGridDatums.size())) << "every system on a grid datum is picked";
    }
    EXPECT_EQ(gridCompared, gridPicked) << "every picked system on a grid datum is compared";
    for (const QString& d : differing)
        std::printf("  differs: %s\n", qUtf8Printable(d));
    EXPECT_TRUE(differing.isEmpty()) << differing.size() << " systems differ by more than 1 mm:\n"
                                     << qUtf8Printable(differing.join(QLatin1Char('\n')));
    EXPECT_TRUE(cameRight.isEmpty()) << "now within 1 mm of the peer; remove from kExpectedFailures:\n"
                                     << qUtf8Printable(cameRight.join(QLatin1Char('\n')));
    for (const auto& [code, reason] : kExpectedFailures)
        EXPECT_TRUE(seen.count(code)) << "EPSG:" << code << " is listed in kExpectedFailures but was not compared "
                                      << "(not in geo.db, no projection class or no area of use): remove it";
}

// The same systems with their grid read the other way round (method 6: the grid shifts WGS84 onto
// the datum) convert as the peer's pipeline with the grid forward and the projection after it.
TEST(GeoDbPeer, ReversedGridDatumsConvertAsThePeersPipeline)
{
    BV_REQUIRE_PEER("cct");
    BV_REQUIRE_PEER("projinfo");
    ASSERT_TRUE(QFileInfo::exists(StagedGeoDb())) << "the generated geo.db is not staged";
    const struct {
        int code;
        double lat[2], lon[2];
    } systems[] = {
        {3068, {52.52, 52.31}, {13.40, 13.12}},       // Cassini-Soldner on DHDN (BETA2007)
        {27562, {46.80, 47.40}, {2.30, 0.90}},        // Lambert on NTF (Paris) (ntf_r93)
        {27232, {-46.40, -46.10}, {168.35, 168.90}},  // transverse Mercator on NZGD49 (nzgd2kgrid0005)
    };
    CCfg cfg;
    for (const auto& sys : systems) {
        CCoordSys record;
        ASSERT_EQ(cfg.LoadGrid(sys.code, record), 0) << sys.code;
        ASSERT_EQ(record.datumMethod, DatumMethod::NTv2) << sys.code;
        record.datumMethod = DatumMethod::NTv2Reversed;
        const QStringList definition = PeerDefinition(sys.code, record);
        ASSERT_FALSE(definition.isEmpty()) << sys.code;
        const std::vector<geotest::Point3> peer =
            PeerConvert(definition, record, {{sys.lon[0], sys.lat[0], 0.0}, {sys.lon[1], sys.lat[1], 0.0}}, true);
        ASSERT_EQ(peer.size(), 2u) << sys.code;
        const std::vector<geotest::Point3> back =
            PeerConvert(definition, record, {{peer[0][0], peer[0][1], 0.0}, {peer[1][0], peer[1][1], 0.0}}, false);
        ASSERT_EQ(back.size(), 2u) << sys.code;
        const std::vector<geotest::Point3> wgs84{{sys.lon[0], sys.lat[0], 0.0}, {sys.lon[1], sys.lat[1], 0.0}};
        const std::vector<geotest::Point3> ours =
            geotest::TransformPoints(CCoordSys(), record, wgs84, geotest::Coords::Geographic, geotest::Coords::Grid);
        const std::vector<geotest::Point3> oursBack = geotest::TransformPoints(
            record, CCoordSys(), {{peer[0][0], peer[0][1], 0.0}, {peer[1][0], peer[1][1], 0.0}}, geotest::Coords::Grid,
            geotest::Coords::Geographic);
        // Read forward, the same grid moves the position by its shift: the reading matters.
        CCoordSys forward = record;
        forward.datumMethod = DatumMethod::NTv2;
        const std::vector<geotest::Point3> notReversed =
            geotest::TransformPoints(CCoordSys(), forward, wgs84, geotest::Coords::Geographic, geotest::Coords::Grid);
        ASSERT_EQ(ours.size(), 2u);
        ASSERT_EQ(oursBack.size(), 2u);
        ASSERT_EQ(notReversed.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_LE(std::hypot(ours[i][0] - peer[i][0], ours[i][1] - peer[i][1]), 0.001) << sys.code << " point " << i;
            EXPECT_LE(geotest::GroundDistance(back[i][1], back[i][0], oursBack[i][1], oursBack[i][0]), 0.001)
                << sys.code << " point " << i;
            EXPECT_GT(std::hypot(notReversed[i][0] - ours[i][0], notReversed[i][1] - ours[i][1]), 1.0)
                << sys.code << " point " << i;
        }
    }
}

TEST(GeoDbPeer, SystemsOnAnotherPrimeMeridianShiftAsPeerDoes)
{
    // A system on Paris or Ferro gets its datum step from its Greenwich partner: NTF (Paris) the
    // grid of NTF, MGI (Ferro) the Helmert parameters of MGI, which PROJ chooses as well.
    BV_REQUIRE_PEER("cs2cs");
    CCfg cfg;
    CCoordSys paris, ntf, ferro, mgi;
    ASSERT_EQ(cfg.LoadGrid(27572, paris), 0);
    ASSERT_EQ(cfg.LoadGrid(31251, ferro), 0);
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    ASSERT_EQ(cfg.LoadDatum(4275, ntf), 0);
    ASSERT_EQ(cfg.LoadDatum(4312, mgi), 0);
    cfg.CloseDatabase();
    EXPECT_EQ(paris.datumMethod, ntf.datumMethod);
    EXPECT_EQ(StripFolder(paris.datumGridFile), StripFolder(ntf.datumGridFile));
    EXPECT_EQ(ferro.datumMethod, 2);
    EXPECT_EQ(ferro.deltaX, mgi.deltaX);
    EXPECT_EQ(ferro.rotationZ, mgi.rotationZ);
    EXPECT_EQ(ferro.scalePpm, mgi.scalePpm);

    // Western Austria; the peer answers northing first, as the system's axes run.
    const std::vector<geotest::Point3> points = {{10.0, 47.2, 0.0}, {11.4, 47.27, 0.0}, {9.75, 47.5, 0.0},
                                                 {12.1, 47.0, 0.0}};
    const std::vector<geotest::Point3> peer =
        geotest::RunPeer("cs2cs", {"-f", "%.4f", "+proj=longlat", "+datum=WGS84", "+no_defs", "+to", "EPSG:31251"},
                         points);
    ASSERT_EQ(peer.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        double northing = 0.0, easting = 0.0;
        cfg.WGS84ToCoordSys(points[i][1], points[i][0], northing, easting, ferro);
        EXPECT_NEAR(northing, peer[i][0], 0.01) << points[i][0] << " " << points[i][1];
        EXPECT_NEAR(easting, peer[i][1], 0.01) << points[i][0] << " " << points[i][1];
    }
}

// The New Zealand Map Grid loads by number and converts WGS84 positions across the country as
// cs2cs does with the EPSG definition, over the NZGD49 grid shift both ways.
TEST(GeoDbPeer, NewZealandMapGridConvertsAsCs2cs)
{
    BV_REQUIRE_PEER("cs2cs");
    CCfg cfg;
    CCoordSys nzmg;
    ASSERT_EQ(cfg.LoadGrid(27200, nzmg), 0);
    ASSERT_EQ(nzmg.projectionMethod, ProjectionMethod::NewZealandMapGrid);
    EXPECT_EQ(nzmg.latitudeOrigin, -41.0);
    EXPECT_EQ(nzmg.longitudeOrigin, 173.0);
    EXPECT_EQ(nzmg.falseEasting, 2510000.0);
    EXPECT_EQ(nzmg.falseNorthing, 6023150.0);
    cfg.SetMapCoordSys(nzmg);

    // North Cape to Stewart Island, the Chathams left out (off the grid's polynomials).
    const std::vector<geotest::Point3> points = {{173.0, -41.0, 0.0},   {174.76, -36.85, 0.0}, {172.68, -34.43, 0.0},
                                                 {174.78, -41.29, 0.0}, {172.64, -43.53, 0.0}, {170.50, -45.87, 0.0},
                                                 {168.35, -46.41, 0.0}, {167.70, -47.10, 0.0}, {178.00, -37.70, 0.0},
                                                 {166.50, -45.70, 0.0}};
    const std::vector<geotest::Point3> peer = geotest::RunPeer(
        "cs2cs", {"-f", "%.6f", "+proj=longlat", "+datum=WGS84", "+no_defs", "+to", "EPSG:27200"}, points);
    ASSERT_EQ(peer.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The peer answers easting first.
        double northing = 0.0, easting = 0.0;
        ASSERT_EQ(cfg.WGS84ToMap(points[i][1], points[i][0], northing, easting), 0) << i;
        EXPECT_NEAR(easting, peer[i][0], 0.001) << points[i][0] << " " << points[i][1];
        EXPECT_NEAR(northing, peer[i][1], 0.001) << points[i][0] << " " << points[i][1];
        double lat = 0.0, lon = 0.0;
        ASSERT_EQ(cfg.MapToWGS84(peer[i][1], peer[i][0], lat, lon), 0) << i;
        EXPECT_LE(geotest::GroundDistance(points[i][1], points[i][0], lat, lon), 0.001) << i;
    }
}

// A datum whose shift to WGS84 is zero on GRS 1980 (RGF93 under Lambert-93) is WGS84 for every
// position: the peer converts without a datum step, and so do we, to the hundredth of a millimetre
// (a geocentric round trip between the two ellipsoids moves points by up to 0.1 mm). A zero shift
// on another ellipsoid (GSK-2011) still changes the position by the change of ellipsoid.
TEST(GeoDbPeer, ZeroShiftsAreNoStepOnlyOnTheHubEllipsoid)
{
    BV_REQUIRE_PEER("cs2cs");
    CCfg cfg;
    CCoordSys lambert93, gsk;
    ASSERT_EQ(cfg.LoadGrid(2154, lambert93), 0);
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    ASSERT_EQ(cfg.LoadDatum(7683, gsk), 0);
    cfg.CloseDatabase();
    ASSERT_EQ(lambert93.datumMethod, DatumMethod::Molodensky);
    ASSERT_EQ(lambert93.deltaX, 0.0);
    ASSERT_NE(lambert93.inverseFlattening, CCoordSys().inverseFlattening);
    ASSERT_EQ(gsk.datumMethod, DatumMethod::Molodensky);
    ASSERT_EQ(gsk.deltaX, 0.0);
    ASSERT_NE(gsk.axisA, CCoordSys().axisA);

    // Across France and Corsica; the peer answers easting first.
    const std::vector<geotest::Point3> france = {{2.5, 46.5, 0.0},  {-4.6, 48.4, 0.0}, {7.7, 48.6, 0.0},
                                                 {3.1, 42.6, 0.0},  {9.3, 42.1, 0.0},  {2.35, 51.05, 0.0},
                                                 {-1.5, 43.4, 0.0}, {6.9, 43.7, 0.0}};
    const std::vector<geotest::Point3> peer =
        geotest::RunPeer("cs2cs", {"-f", "%.6f", "+proj=longlat", "+datum=WGS84", "+no_defs", "+to", "EPSG:2154"},
                         france);
    ASSERT_EQ(peer.size(), france.size());
    cfg.SetMapCoordSys(lambert93);
    for (std::size_t i = 0; i < france.size(); ++i) {
        double northing = 0.0, easting = 0.0;
        ASSERT_EQ(cfg.WGS84ToMap(france[i][1], france[i][0], northing, easting), 0);
        EXPECT_NEAR(easting, peer[i][0], 1e-5) << france[i][0] << " " << france[i][1];
        EXPECT_NEAR(northing, peer[i][1], 1e-5) << france[i][0] << " " << france[i][1];
        double lat = 0.0, lon = 0.0;
        ASSERT_EQ(cfg.MapToWGS84(peer[i][1], peer[i][0], lat, lon), 0);
        EXPECT_LE(geotest::GroundDistance(france[i][1], france[i][0], lat, lon), 1e-5);
    }

    // Russia, on the geographic GSK-2011 system; the peer answers latitude first.
    const std::vector<geotest::Point3> russia = {{37.6, 55.75, 0.0}, {104.3, 52.3, 0.0}, {158.6, 53.0, 0.0}};
    const std::vector<geotest::Point3> gskPeer =
        geotest::RunPeer("cs2cs", {"-f", "%.12f", "+proj=longlat", "+datum=WGS84", "+no_defs", "+to", "EPSG:7683"},
                         russia);
    ASSERT_EQ(gskPeer.size(), russia.size());
    const std::vector<geotest::Point3> ours = geotest::TransformPoints(CCoordSys(), gsk, russia);
    ASSERT_EQ(ours.size(), russia.size());
    for (std::size_t i = 0; i < russia.size(); ++i) {
        EXPECT_LE(geotest::GroundDistance(gskPeer[i][0], gskPeer[i][1], ours[i][1], ours[i][0]), 1e-5) << i;
        EXPECT_GT(geotest::GroundDistance(russia[i][1], russia[i][0], ours[i][1], ours[i][0]), 0.01) << i;
    }
}

TEST(GeoDbPeer, FrameRotationsAndScalesAreStoredInThousandths)
{
    // tblFrames holds rotations in milli-arc-seconds and the scale in parts per billion (rates per
    // year): the EPSG rows given in those units come out unchanged.
    BV_REQUIRE_PEER_FILE(kProjDb);
    CSQLite geo, proj;
    ASSERT_EQ(geo.Initialize(), 0);
    ASSERT_EQ(proj.Initialize(), 0);
    ASSERT_EQ(geo.Open(StagedGeoDb()), 0);
    ASSERT_EQ(proj.Open(kProjDb), 0);
    int compared = 0;
    for (int rc = proj.QueryA("SELECT code, rx, ry, rz, scale_difference, rate_rx, rate_ry, rate_rz, "
                              "rate_scale_difference FROM helmert_transformation WHERE auth_name = 'EPSG' AND "
                              "deprecated = 0 AND method_code = '1053' AND "
                              "rotation_uom_code = '1031' AND scale_difference_uom_code = '1028' AND "
                              "rate_rotation_uom_code = '1032' AND "
                              "rate_scale_difference_uom_code = '1030' ORDER BY code");
         rc == 1; rc = proj.NextRow()) {
        QString code;
        proj.GetFieldString("code", code);
        const char* columns[][2] = {{"rx", "dblConstRx"},      {"ry", "dblConstRy"},
                                    {"rz", "dblConstRz"},      {"scale_difference", "dblConstK0"},
                                    {"rate_rx", "dblrateRx"},  {"rate_ry", "dblRateRy"},
                                    {"rate_rz", "dblRateRz"},  {"rate_scale_difference", "dblrateK0"}};
        double expected[8] = {};
        for (int i = 0; i < 8; ++i)
            proj.GetFieldDouble(columns[i][0], expected[i]);
        if (geo.PrepareA("SELECT * FROM tblFrames WHERE numId = ?1") != 0 || geo.BindInt(1, code.toInt()) != 0 ||
            geo.Step() != 1)
            continue;
        for (int i = 0; i < 8; ++i) {
            double stored = 0.0;
            geo.GetFieldDouble(columns[i][1], stored);
            EXPECT_NEAR(stored, expected[i], 1e-9) << code.toStdString() << " " << columns[i][1];
        }
        geo.EndQuery();
        ++compared;
    }
    proj.Close();
    geo.Close();
    EXPECT_GT(compared, 50);
}

TEST(GeoDbPeer, EveryScaleTheMethodUsesIsGiven)
{
    // A method whose mask names the scale factor gets one in every row: methods whose scale is
    // unity by definition carry 1, which is also what a system read from an exchange text holds.
    CSQLite geo;
    ASSERT_EQ(geo.Initialize(), 0);
    ASSERT_EQ(geo.Open(StagedGeoDb()), 0);
    int zero = -1;
    if (geo.QueryA("SELECT COUNT(*) AS n FROM tblGrids g JOIN tblProjections p ON p.numId = g.numProjection "
                   "WHERE (p.numFields & 64) <> 0 AND (g.dblScale IS NULL OR g.dblScale = 0)") == 1)
        geo.GetFieldInt("n", zero);
    geo.EndQuery();
    EXPECT_EQ(zero, 0);
    for (int code : {3857, 3031}) {
        double scale = 0.0;
        ASSERT_EQ(geo.PrepareA("SELECT dblScale FROM tblGrids WHERE numId = ?1"), 0);
        geo.BindInt(1, code);
        ASSERT_EQ(geo.Step(), 1) << code;
        geo.GetFieldDouble("dblScale", scale);
        geo.EndQuery();
        EXPECT_EQ(scale, 1.0) << code;
    }
    geo.Close();
}

TEST(GeoDbPeer, UnitFactorsAndNamesEqualTheEpsgDataset)
{
    BV_REQUIRE_PEER_FILE(kProjDb);
    CSQLite proj;
    ASSERT_EQ(proj.Initialize(), 0);
    ASSERT_EQ(proj.Open(kProjDb), 0);
    std::map<int, std::pair<double, QString>> epsg;
    std::map<int, QString> types;
    for (int rc = proj.QueryA("SELECT code, name, conv_factor, type FROM unit_of_measure WHERE auth_name = 'EPSG' AND "
                              "conv_factor IS NOT NULL AND type IN ('length', 'angle', 'scale')");
         rc == 1; rc = proj.NextRow()) {
        QString code, name, type;
        double factor = 0.0;
        proj.GetFieldString("code", code);
        proj.GetFieldString("name", name);
        proj.GetFieldDouble("conv_factor", factor);
        proj.GetFieldString("type", type);
        epsg[code.toInt()] = {factor, name};
        types[code.toInt()] = type;
    }
    proj.Close();
    ASSERT_GT(epsg.size(), 50u);

    CUnitConverter units;
    ASSERT_EQ(units.Load(), 0);
    std::size_t checked = 0;
    for (const CUnitEntry* u = units.GetFirstUnit(); u; u = units.GetNextUnit()) {
        if (u->id >= 9900 && u->id < 10000)
            continue;   // units without an EPSG code
        auto it = epsg.find(u->id);
        ASSERT_NE(it, epsg.end()) << u->id;
        EXPECT_EQ(u->factor1 / u->factor2, it->second.first) << u->id;
        EXPECT_EQ(u->name, it->second.second) << u->id;
        // Lists of lengths (dimension 1) hold lengths only, never rates such as metres per year.
        const QString& type = types[u->id];
        const bool rate = u->name.endsWith(QStringLiteral(" per second")) || u->name.endsWith(QStringLiteral(" per year"));
        const int dimension = rate                                ? 0
                              : type == QLatin1String("length") ? 1
                              : type == QLatin1String("angle")  ? 4
                                                                : 5;
        EXPECT_EQ(u->dimension, dimension) << u->id << " " << u->name.toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, epsg.size());
    // Lengths convert into each other through the metre rows.
    EXPECT_NEAR(units.Convert(9001, 9003, 0.304800609601219), 1.0, 1e-15);
    EXPECT_EQ(units.FindUnit(9001)->dimension, 1);
    EXPECT_EQ(units.FindUnit(9102)->dimension, 4);
    QString name;
    EXPECT_EQ(units.GetUnitName(9903, name), QStringLiteral("millimetre"));
    EXPECT_DOUBLE_EQ(units.Convert(9903, 9001, 1000.0), 1.0);

    // Areas (2) and volumes (3) are units of their own, each converting into its square or cubic
    // metre; no length, angle or scale is among them.
    const struct {
        int id, dimension, metreUnit;
        double metres;   // square or cubic metres in one unit
    } derived[] = {
        {9910, 2, 9910, 1.0},         {9911, 2, 9910, 1e6},
        {9912, 2, 9910, 1e4},         {9913, 2, 9910, 0.09290304},
        {9914, 2, 9910, 0.09290341161327482}, {9915, 2, 9910, 0.83612736},
        {9916, 2, 9910, 4046.8564224}, {9917, 2, 9910, 2589988.110336},
        {9918, 2, 9910, 3429904.0},   {9930, 3, 9930, 1.0},
        {9931, 3, 9930, 0.001},       {9932, 3, 9930, 0.028316846592},
        {9933, 3, 9930, 0.028317016493759155}, {9934, 3, 9930, 0.764554857984},
        {9935, 3, 9930, 0.003785411784}, {9936, 3, 9930, 1233.48183754752},
    };
    std::map<int, int> perDimension;
    for (const CUnitEntry* u = units.GetFirstUnit(); u; u = units.GetNextUnit())
        ++perDimension[u->dimension];
    EXPECT_EQ(perDimension[2], 9);
    EXPECT_EQ(perDimension[3], 7);
    for (const auto& d : derived) {
        const CUnitEntry* u = units.FindUnit(d.id);
        ASSERT_NE(u, nullptr) << d.id;
        EXPECT_EQ(u->dimension, d.dimension) << d.id;
        EXPECT_NEAR(units.Convert(d.id, d.metreUnit, 1.0) / d.metres, 1.0, 1e-14) << d.id;
    }
    EXPECT_NEAR(units.Convert(9910, 9916, 4046.8564224), 1.0, 1e-14);
    EXPECT_EQ(units.GetUnitShortName(9930, name), QString::fromUtf8("m\u00B3"));
}

TEST(GeoDbPeer, Egm96SeparationsEqualCctVgridshift)
{
    BV_REQUIRE_PEER("cct");
    BV_REQUIRE_PEER_FILE(geotest::ProjDataFile(QStringLiteral("egm96_15.gtx")));
    CCfg cfg;
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    QString file;
    cfg.GetGeoidFile(1, file);
    cfg.CloseDatabase();
    ASSERT_EQ(file, QStringLiteral("egm96_15.geo"));
    const QString path = GetGeoidsFolder() + file;
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(path), 0);
    EXPECT_EQ(grid.rows, 721);
    EXPECT_EQ(grid.cols, 1441);
    grid.method = 1;   // PROJ interpolates bilinearly

    // Worldwide, both sides of the antimeridian, on and between nodes, near the poles.
    std::vector<geotest::Point3> points = {
        {0.0, 0.0, 0.0},         {179.9, 0.0, 0.0},      {-179.9, 0.0, 0.0},   {180.0, 10.0, 0.0},
        {-180.0, 10.0, 0.0},     {179.99, -45.3, 0.0},   {-179.99, -45.3, 0.0}, {179.875, 65.2, 0.0},
        {-179.875, 65.2, 0.0},   {4.3, 52.1, 0.0},       {-74.01, 40.7, 0.0},   {151.2, -33.9, 0.0},
        {78.5, 29.6, 0.0},       {-5.0, 36.0, 0.0},      {355.0 - 360.0, -60.1, 0.0}, {120.123, 89.9, 0.0},
        {-60.7, -89.8, 0.0},     {147.131, -43.021, 0.0}, {-157.9, 21.3, 0.0},  {29.0, -26.2, 0.0},
    };
    const std::vector<geotest::Point3> peer =
        geotest::RunPeer("cct", {"-d", "6", "+proj=vgridshift", "+grids=egm96_15.gtx"}, points);
    ASSERT_EQ(peer.size(), points.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double n = 0.0;
        ASSERT_TRUE(grid.GetHeight(points[i][0], points[i][1], n)) << points[i][0] << " " << points[i][1];
        // vgridshift turns an ellipsoidal height of 0 into -N.
        EXPECT_NEAR(n, -peer[i][2], 0.001) << points[i][0] << " " << points[i][1];
        worst = std::max(worst, std::fabs(n + peer[i][2]));
        // A longitude given east of the grid's range answers the same.
        if (points[i][0] < 0.0) {
            EXPECT_NEAR(grid.GetHeight(points[i][0] + 360.0, points[i][1]).value_or(NAN), n, 1e-9);
        }
    }
    std::printf("largest difference from cct: %.6f m at %zu points\n", worst, points.size());
}

// The factory grid holds every node of PROJ's egm96_15.gtx as it stands (its first column repeated
// at the east end to close the circle); only the format's no-data mark may become no data, and
// the EGM96 grid has none. Over the Indian Ocean low (68 to 85.5 E, 6.5 S to 15 N, where the
// separation passes through -88 and -89 m) both look-ups answer at every point of a 0.05 degree
// lattice, the bilinear one as PROJ's vgridshift to 1 mm, the bicubic one so on the nodes.
TEST(GeoDbPeer, Egm96KeepsEveryNodeOfTheGtx)
{
    BV_REQUIRE_PEER("cct");
    const QString gtxPath = geotest::ProjDataFile(QStringLiteral("egm96_15.gtx"));
    BV_REQUIRE_PEER_FILE(gtxPath);
    QFile gtx(gtxPath);
    ASSERT_TRUE(gtx.open(QIODevice::ReadOnly));
    const QByteArray bytes = gtx.readAll();
    ASSERT_GE(bytes.size(), 40);
    const auto* raw = reinterpret_cast<const uchar*>(bytes.constData());
    const auto beDouble = [&](int offset) { return qFromBigEndian<double>(raw + offset); };
    const int rows = qFromBigEndian<qint32>(raw + 32);
    const int cols = qFromBigEndian<qint32>(raw + 36);
    ASSERT_EQ(rows, 721);
    ASSERT_EQ(cols, 1440);
    ASSERT_EQ(bytes.size(), 40 + qint64(rows) * cols * 4);

    CCfg cfg;   // asking for the model's file puts the factory grid in the data folder
    ASSERT_EQ(cfg.OpenDatabase(), 0);
    QString file;
    cfg.GetGeoidFile(1, file);
    cfg.CloseDatabase();
    ASSERT_EQ(file, QStringLiteral("egm96_15.geo"));
    CGeoidGrid grid;
    ASSERT_EQ(grid.Load(GetGeoidsFolder() + file), 0);
    ASSERT_EQ(grid.rows, rows);
    ASSERT_EQ(grid.cols, cols + 1);
    EXPECT_EQ(grid.minLat, beDouble(0));
    EXPECT_EQ(grid.minLon, beDouble(8) > 180.0 ? beDouble(8) - 360.0 : beDouble(8));
    EXPECT_EQ(grid.stepLat, beDouble(16));
    EXPECT_EQ(grid.stepLon, beDouble(24));
    EXPECT_EQ(grid.maxLon, grid.minLon + 360.0);
    EXPECT_EQ(grid.maxLat, 90.0);

    int differing = 0, marks = 0, empty = 0;
    QString first;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c <= cols; ++c) {
            const float source = qFromBigEndian<float>(raw + 40 + (qint64(r) * cols + c % cols) * 4);
            const float expected = source == -88.8888f ? -9999.0f : source;
            const float got = grid.values[static_cast<std::size_t>(r) * grid.cols + c];
            marks += source == -88.8888f;
            empty += got == -9999.0f || got == 9999.0f;
            if (std::memcmp(&got, &expected, 4) != 0 && differing++ == 0)
                first = QString::asprintf("row %d column %d: %.4f, the gtx %.4f", r, c, got, source);
        }
    }
    EXPECT_EQ(differing, 0) << qPrintable(first);
    EXPECT_EQ(marks, 0) << "the EGM96 grid marks no node as without data";
    EXPECT_EQ(empty, marks);

    std::vector<geotest::Point3> lattice;
    std::vector<bool> onNode;
    for (int i = 0; i <= 350; ++i)
        for (int j = 0; j <= 430; ++j) {
            lattice.push_back({68.0 + 0.05 * i, -6.5 + 0.05 * j, 0.0});
            onNode.push_back(i % 5 == 0 && j % 5 == 0);
        }
    lattice.push_back({74.40, 14.10, 0.0});
    onNode.push_back(false);
    const std::vector<geotest::Point3> peer =
        geotest::RunPeer("cct", {"-d", "6", "+proj=vgridshift", "+grids=egm96_15.gtx"}, lattice);
    ASSERT_EQ(peer.size(), lattice.size());
    int missingBilinear = 0, missingBicubic = 0;
    double worstBilinear = 0.0, worstBicubic = 0.0;
    for (std::size_t k = 0; k < lattice.size(); ++k) {
        const double expected = -peer[k][2];   // vgridshift turns a height of 0 into -N
        double n = 0.0;
        grid.method = 1;
        if (grid.GetHeight(lattice[k][0], lattice[k][1], n))
            worstBilinear = std::max(worstBilinear, std::fabs(n - expected));
        else
            ++missingBilinear;
        grid.method = 3;
        if (!grid.GetHeight(lattice[k][0], lattice[k][1], n))
            ++missingBicubic;
        else if (onNode[k])
            worstBicubic = std::max(worstBicubic, std::fabs(n - expected));
    }
    EXPECT_EQ(missingBilinear, 0);
    EXPECT_EQ(missingBicubic, 0);
    EXPECT_LT(worstBilinear, 0.001);
    EXPECT_LT(worstBicubic, 0.001);
    std::printf("largest difference from cct over the low: bilinear %.6f m at %zu points, bicubic %.6f m on the "
                "nodes\n",
                worstBilinear, lattice.size(), worstBicubic);

    // Off south-west India, where the old grid had lost nodes.
    double n = 0.0;
    grid.method = 1;
    ASSERT_TRUE(grid.GetHeight(74.40, 14.10, n));
    EXPECT_NEAR(n, -87.2741, 0.00005);
    EXPECT_NEAR(n, -peer.back()[2], 0.001);
}
