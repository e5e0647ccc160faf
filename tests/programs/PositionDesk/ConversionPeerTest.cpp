// The calculator's conversion engine against PROJ's cs2cs: systems of the generated geo.db picked
// by EPSG number (grids on three-parameter, seven-parameter and NTv2 grid datums, other prime
// meridians, feet, polar and oblique projections, and datums without a grid) convert to and from
// WGS 84 and to a neighbouring system as cs2cs does with the same datum parameters, within 1 mm
// on the ground and in the ellipsoidal height (the peer's systems taken as three-dimensional).
#include "PeerTools.h"
#include "PositionDesk/PositionDeskApp.h"
#include "foundation/SQLite.h"
#include "geodesy/GeodesyCodes.h"
#include "platform/PlatformPaths.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

namespace {

// A system: a grid number, or a datum number on its own (geographic).
struct System {
    int id;
    bool grid;
};
constexpr System G(int id) { return {id, true}; }
constexpr System D(int id) { return {id, false}; }

struct Row {
    System system;
    System partner;   // id 0: compared with WGS 84 only
};

const Row kTable[] = {
    {G(32631), G(23031)},  // UTM on WGS 84 -> ED50 (three parameters)
    {G(32633), G(5514)},   // -> Krovak east-north
    {G(27700), G(29902)},  // OSGB36 (seven parameters) -> TM65 Irish Grid (seven parameters)
    {G(2193), G(27200)},   // NZTM -> NZ Map Grid on NZGD49 (NTv2)
    {G(31467), G(25832)},  // DHDN Gauss-Krueger (NTv2) -> ETRS89 UTM
    {G(2056), G(21781)},   // Swiss oblique Mercator, LV95 -> LV03
    {G(21781), G(2056)},
    {G(3035), G(3034)},    // Lambert azimuthal equal-area -> Lambert conformal conic
    {G(3034), {0, false}},
    {G(2154), G(27572)},   // Lambert-93 -> NTF (Paris) Lambert II (NTv2, Paris meridian)
    {G(27572), G(2154)},
    {G(3857), G(3395)},    // spherical Mercator -> ellipsoidal Mercator
    {G(3395), {0, false}},
    {G(5514), G(2065)},    // Krovak east-north -> Krovak on the Ferro meridian
    {G(2065), G(5514)},
    {G(28992), G(25832)},  // oblique stereographic on Amersfoort (seven parameters)
    {G(3031), G(32761)},   // polar stereographic south -> UPS south
    {G(32761), G(3031)},
    {G(3413), {0, false}}, // polar stereographic north
    {G(2263), G(5070)},    // Lambert conic in US survey feet -> Albers
    {G(5070), {0, false}},
    {G(3086), G(5070)},
    {G(26915), G(26715)},  // NAD83 UTM -> NAD27 UTM (three parameters)
    {G(26715), G(26915)},
    {G(23031), G(32631)},
    {G(3067), D(4258)},    // ETRS-TM35FIN -> ETRS89 geographic
    {G(25832), G(31467)},
    {G(2100), D(4121)},    // Greek Grid -> GGRS87 geographic
    {G(3006), {0, false}},
    {G(2180), {0, false}},
    {G(3763), D(4258)},
    {G(29902), G(27700)},
    {G(27200), G(2193)},
    {G(3112), G(3577)},    // Lambert conic -> Albers on GDA94
    {G(28355), G(3577)},
    {G(3577), G(28355)},
    {G(2039), D(4141)},    // Israeli TM (seven parameters) -> its geographic system
    {G(3376), G(29873)},   // Hotine oblique Mercator variants on Borneo
    {G(29873), G(3376)},
    {G(3078), G(5070)},
    {G(2326), {0, false}},
    {G(3826), {0, false}},
    {G(6933), {0, false}}, // cylindrical equal-area
    {D(4807), D(4275)},    // NTF (Paris) -> NTF: the Paris meridian, both on the NTv2 grid
    {D(4277), D(4230)},    // OSGB36 -> ED50 geographic
    {D(4314), D(4258)},    // DHDN (NTv2) -> ETRS89
    {D(4818), D(4156)},    // S-JTSK on the Ferro meridian -> on Greenwich
};

constexpr System kWgs84{4326, false};

QString Code(const System& s)
{
    return QStringLiteral("%1 %2").arg(s.grid ? QStringLiteral("grid") : QStringLiteral("datum")).arg(s.id);
}

// The PROJ definition of a loaded system with the datum parameters geo.db gives it.
QStringList PeerDefinition(const System& s, const CCoordSys& r)
{
    QStringList args;
    if (s.grid) {
        int exitCode = 0;
        const QString text =
            QString::fromUtf8(bvtest::RunProgram(QStringLiteral("projinfo"),
                                                 {"-o", "PROJ", "-q", QStringLiteral("EPSG:%1").arg(s.id)}, {},
                                                 &exitCode))
                .trimmed();
        if (exitCode != 0 || text.isEmpty())
            return {};
        args = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (text.contains(QStringLiteral("+nadgrids=@null")))
            return args;   // WGS 84 positions on the sphere, as they are
    } else {
        args << QStringLiteral("+proj=longlat") << QString::asprintf("+pm=%.15g", r.primeMeridian);
    }
    QStringList out;
    for (const QString& a : args) {
        if (a.startsWith("+datum=") || a.startsWith("+ellps=") || a.startsWith("+towgs84=") ||
            a.startsWith("+nadgrids=") || a.startsWith("+a=") || a.startsWith("+b=") || a.startsWith("+rf=") ||
            a.startsWith("+R=") || a == "+type=crs")
            continue;
        out << a;
    }
    out << QString::asprintf("+a=%.17g", r.axisA) << QString::asprintf("+rf=%.17g", r.inverseFlattening);
    if (r.datumMethod == DatumMethod::NTv2)
        out << QStringLiteral("+nadgrids=@") + r.datumGridFile + QStringLiteral(",@null");
    else
        out << QString::asprintf("+towgs84=%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g", r.deltaX, r.deltaY, r.deltaZ,
                                 r.rotationX, r.rotationY, r.rotationZ, r.scalePpm);
    return out;
}

// Two WGS 84 positions inside the system's area of use: its middle and a point halfway to the
// south-west corner.
bool AreaPoints(CSQLite& proj, const System& s, std::vector<geotest::Point3>& points)
{
    if (proj.PrepareA("SELECT e.south_lat, e.north_lat, e.west_lon, e.east_lon FROM usage u JOIN extent e ON "
                      "e.auth_name = u.extent_auth_name AND e.code = u.extent_code WHERE u.object_table_name "
                      "IN ('projected_crs', 'geodetic_crs') AND u.object_auth_name = 'EPSG' AND u.object_code = ?1 "
                      "ORDER BY e.code LIMIT 1") != 0 ||
        proj.BindString(1, QString::number(s.id)) != 0 || proj.Step() != 1) {
        proj.EndQuery();
        return false;
    }
    double south = 0, north = 0, west = 0, east = 0;
    proj.GetFieldDouble("south_lat", south);
    proj.GetFieldDouble("north_lat", north);
    proj.GetFieldDouble("west_lon", west);
    proj.GetFieldDouble("east_lon", east);
    proj.EndQuery();
    if (east < west)
        east += 360.0;
    // Polar areas reach the pole; the middle of the cap is taken away from it.
    if (north > 89.0)
        north = 85.0;
    if (south < -89.0)
        south = -85.0;
    const double lat = (south + north) / 2.0, lon = (west + east) / 2.0;
    points = {{lon, lat, 50.0}, {(west + lon) / 2.0, (south + lat) / 2.0, 120.0}};
    for (auto& p : points)
        if (p[0] > 180.0)
            p[0] -= 360.0;
    return true;
}

// The peer's arguments from one system to another. The systems are taken as three-dimensional so
// that the peer's datum shifts change heights as ours do; cs2cs 9.1 then applies no NTv2 grid, so
// a system on a grid datum (whose shift moves no height) is taken as two-dimensional.
QStringList PeerArgs(const QStringList& from, const QStringList& to)
{
    auto onGrid = [](const QStringList& definition) {
        for (const QString& a : definition)
            if (a.startsWith(QStringLiteral("+nadgrids=@/")))
                return true;
        return false;
    };
    QStringList args;
    if (!onGrid(from) && !onGrid(to))
        args << QStringLiteral("--3d");
    return args + QStringList{"-f", "%.10f"} + from + QStringList{"+to"} + to;
}

struct Loaded {
    System system;
    CCoordSys record;
    QStringList peer;
    std::int32_t datum = 0;
};

// Runs the work items on a few threads (the peer's processes mostly start and wait).
void InParallel(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (std::size_t k = next++; k < count; k = next++)
                work(k);
        });
    for (std::thread& t : threads)
        t.join();
}

// Converts the points with the engine and compares them with the peer's answers; returns the
// largest difference in metres (ground and height), -1 when the engine refused a point.
double Compare(CPositionDeskApp& app, const Loaded& from, const Loaded& to, const std::vector<geotest::Point3>& in,
               const std::vector<geotest::Point3>& peer, QString& detail)
{
    if (peer.size() != in.size()) {
        detail += QStringLiteral(" cs2cs failed: ") + PeerArgs(from.peer, to.peer).join(' ');
        return 1e9;
    }
    double worst = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        double x = in[i][0], y = in[i][1], h = in[i][2];
        if (app.Convert(x, y, h, from.datum, from.system.grid ? from.system.id : 0, to.datum,
                        to.system.grid ? to.system.id : 0, true) != 0)
            return -1.0;
        double ground;
        if (to.system.grid)
            ground = std::hypot(x - peer[i][0], y - peer[i][1]) * UnitsToMetres(to.record.horizontalUnit, 1.0);
        else
            ground = geotest::GroundDistance(peer[i][1], peer[i][0], y, x);
        const double height = std::fabs(h - peer[i][2]);
        worst = std::max({worst, ground, height});
        detail += QString::asprintf(" [%.9f %.9f %.4f | %.9f %.9f %.4f]", x, y, h, peer[i][0], peer[i][1], peer[i][2]);
    }
    return worst;
}

} // namespace

TEST(PositionDeskConversion, EpsgSystemsConvertAsCs2csWithTheSameParameters)
{
    BV_REQUIRE_PEER("cs2cs");
    BV_REQUIRE_PEER("projinfo");
    BV_REQUIRE_PEER_FILE(geotest::ProjDatabase());
    ASSERT_TRUE(QFileInfo::exists(bvplatform::FactoryFilePath(QStringLiteral("Database/geo.db"))))
        << "the generated geo.db is not staged";

    CPositionDeskApp app;
    ASSERT_EQ(app.InitInstance(), 0);
    app.showMessage = [](const QString& text) { ADD_FAILURE() << "message: " << qPrintable(text); };
    CSQLite proj;
    ASSERT_EQ(proj.Initialize(), 0);
    ASSERT_EQ(proj.Open(geotest::ProjDatabase()), 0);

    // Every system once: its record, then the peer's definitions on a few threads (projinfo
    // mostly waits), then the conversions.
    std::map<std::pair<int, bool>, Loaded> systems;
    auto key = [](const System& s) { return std::make_pair(s.id, s.grid); };
    std::vector<System> all{kWgs84};
    for (const Row& row : kTable) {
        all.push_back(row.system);
        if (row.partner.id != 0)
            all.push_back(row.partner);
    }
    for (const System& s : all) {
        Loaded& l = systems[key(s)];
        l.system = s;
        const int rc = s.grid ? app.LoadGrid(s.id, l.record) : app.LoadDatum(s.id, l.record);
        ASSERT_EQ(rc, 0) << qPrintable(Code(s)) << " is not in geo.db";
        l.datum = s.grid ? app.GetGridDatum(s.id) : s.id;
        ASSERT_NE(l.datum, 0) << qPrintable(Code(s));
    }
    std::vector<Loaded*> pending;
    for (auto& [k, l] : systems)
        pending.push_back(&l);
    InParallel(pending.size(),
               [&](std::size_t k) { pending[k]->peer = PeerDefinition(pending[k]->system, pending[k]->record); });
    for (const auto& [k, l] : systems)
        ASSERT_FALSE(l.peer.isEmpty()) << qPrintable(Code(l.system)) << ": projinfo gave no definition";
    const Loaded& wgs84 = systems[key(kWgs84)];

    // Per row: WGS 84 -> system; the peer's positions in the system back to WGS 84 and on to
    // the partner. The peer's answers first (on threads), then ours.
    constexpr std::size_t kRows = std::size(kTable);
    struct Peer {
        std::vector<geotest::Point3> area, inSystem, back, onward;
    };
    std::vector<Peer> peers(kRows);
    for (std::size_t r = 0; r < kRows; ++r)
        ASSERT_TRUE(AreaPoints(proj, kTable[r].system, peers[r].area))
            << qPrintable(Code(kTable[r].system)) << " has no area of use";
    auto cs2cs = [](const Loaded& from, const Loaded& to, const std::vector<geotest::Point3>& in) {
        return geotest::RunPeer(QStringLiteral("cs2cs"), PeerArgs(from.peer, to.peer), in);
    };
    InParallel(kRows, [&](std::size_t r) {
        Peer& p = peers[r];
        const Loaded& system = systems.at(key(kTable[r].system));
        p.inSystem = cs2cs(wgs84, system, p.area);
        if (p.inSystem.size() != p.area.size())
            return;
        p.back = cs2cs(system, wgs84, p.inSystem);
        if (kTable[r].partner.id != 0)
            p.onward = cs2cs(system, systems.at(key(kTable[r].partner)), p.inSystem);
    });

    int compared = 0, onGridDatums = 0, sevenParameters = 0, otherMeridians = 0;
    QStringList differing;
    for (std::size_t r = 0; r < kRows; ++r) {
        const Row& row = kTable[r];
        const Peer& p = peers[r];
        const Loaded& system = systems[key(row.system)];
        onGridDatums += system.record.datumMethod == DatumMethod::NTv2 ? 1 : 0;
        sevenParameters += system.record.datumMethod == DatumMethod::BursaWolf ? 1 : 0;
        otherMeridians += system.record.primeMeridian != 0.0 ? 1 : 0;
        QString detail;
        double worst = Compare(app, wgs84, system, p.area, p.inSystem, detail);
        if (p.inSystem.size() == p.area.size()) {
            worst = std::max(worst, Compare(app, system, wgs84, p.inSystem, p.back, detail));
            if (row.partner.id != 0)
                worst = std::max(worst, Compare(app, system, systems[key(row.partner)], p.inSystem, p.onward, detail));
        }
        ++compared;
        if (worst < 0.0 || worst > 0.001)
            differing << QString::asprintf("%s (%s): %.4f m%s", qPrintable(Code(row.system)),
                                           qPrintable(system.record.projectedName), worst, qPrintable(detail));
    }
    EXPECT_GE(compared, 45);
    EXPECT_GE(onGridDatums, 5);
    EXPECT_GE(sevenParameters, 5);
    EXPECT_GE(otherMeridians, 3);
    EXPECT_TRUE(differing.isEmpty()) << differing.size() << " systems differ from cs2cs by more than 1 mm:\n"
                                     << qPrintable(differing.join(QLatin1Char('\n')));
}
