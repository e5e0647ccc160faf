// Project objects: writing and reading a sounding set of one million soundings and a section
// profile of one million points, a WGS84 boundary file of one million vertices, the inside test
// of a 10,000-vertex boundary, and saving and
// loading the project file of a large project; each file also copied with cp and counted with
// wc -l in the same run, and the project file also read by a bare QXmlStreamReader loop and by
// xmllint --stream.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>

#include "geodesy/Cfg.h"
#include "project/Areas.h"
#include "project/BoundaryFile.h"
#include "canvas/ShapeVertex.h"
#include "../tests/project/ProjectTestSupport.h"
#include "project/Soundings.h"
#include "BenchPeers.h"

namespace {

// Times saving and loading for sounding sets, section profiles, boundary files and whole project
// files, and sets most of them beside cp and wc on the same kind of file. Fill functions generate
// the data from formulas, so each run works on the same content. Files that several benchmarks
// need are written once, on first request, into temporary folders held by function statics. The
// boundary benchmarks share one object with its own geodesy settings, and those that convert or
// read it first ask whether its grid could be loaded.
constexpr int kSoundings = 1000000;

void FillSet(CSounding& set)
{
    for (int i = 0; i < kSoundings; ++i) {
        // Handed to the set by pointer and not deleted here.
        auto* r = new CSoundingRecord;
        r->time = 1700000000.0 + i * 0.1;
        r->easting = 431000.0 + i * 0.013;
        r->northing = 5762000.0 + i * 0.007;
        // Depths swing between 5 and 15, with depthLo held 0.3 deeper.
        r->depthHi = 10.0 + std::sin(i * 0.001) * 5.0;
        r->depthLo = r->depthHi + 0.3;
        r->heave = 0.05;
        r->tide = 1.2;
        r->speed = 7.5;
        r->heading = 181.0;
        r->draft = 0.5;
        // Marks every tenth record, 100,000 of the million.
        r->flags = (i % 10 == 0) ? 0x1000 : 0;
        set.AddRecord(r);
    }
}

void BM_SoundingSetSave(benchmark::State& state)
{
    QTemporaryDir dir;
    CSounding set;
    FillSet(set);
    // Save is called without a path below, so the set has to carry it.
    set.path = dir.path() + QStringLiteral("/SNDG00001");
    qint64 bytes = 0;
    for (auto _ : state) {
        if (set.Save() != 0)
            state.SkipWithError("save failed");
        bytes += set.GetFileSize();
    }
    state.SetBytesProcessed(bytes);
    state.counters["soundings/s"] = benchmark::Counter(double(kSoundings) * state.iterations(), benchmark::Counter::kIsRate);
}
// Wall time, because saving waits on the disk and the peers below do their work in other
// processes.
BENCHMARK(BM_SoundingSetSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoundingSetLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/SNDG00001");
    {
        // The block frees this set before timing starts, so its million records don't weigh on the
        // loads.
        CSounding set;
        FillSet(set);
        set.Save(path);
    }
    const qint64 size = QFile(path).size();
    for (auto _ : state) {
        // A new set per pass keeps records from piling up, and puts their release into the
        // measured time.
        CSounding set;
        set.Load(path);
        benchmark::DoNotOptimize(set.GetRecordCount());
    }
    state.SetBytesProcessed(size * state.iterations());
    state.counters["soundings/s"] = benchmark::Counter(double(kSoundings) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundingSetLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sounding file of FillSet, written once per run for the peers.
QString SoundingFile()
{
    static QTemporaryDir dir;
    // The lambda runs on the first call only; later calls get the finished file. The folder is
    // declared before it because the lambda writes into it.
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/SNDG00001");
        CSounding set;
        FillSet(set);
        set.Save(p);
        return p;
    }();
    return path;
}

void BM_SoundingFileCp(benchmark::State& state)
{
    // The argument is evaluated before the call, so writing the file doesn't count towards the
    // copy.
    benchpeers::CopyWithCp(state, SoundingFile());
}
BENCHMARK(BM_SoundingFileCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoundingFileWc(benchmark::State& state)
{
    benchpeers::CountWithWc(state, SoundingFile());
}
BENCHMARK(BM_SoundingFileWc)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kProfilePoints = 1000000;

void FillProfile(CSection& section)
{
    // Points lie 0.25 apart, up to 249,999.75, with levels between -11 and -5.
    for (int i = 0; i < kProfilePoints; ++i)
        section.AddProfilePoint(i * 0.25, -8.0 + std::sin(i * 0.001) * 3.0);
}

QString ProfileFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/channel.txt");
        CSection section;
        FillProfile(section);
        section.SaveProfile(p);
        return p;
    }();
    return path;
}

void BM_SectionProfileSave(benchmark::State& state)
{
    QTemporaryDir dir;
    // A folder of its own, so the file that the load benchmark reads isn't overwritten.
    const QString path = dir.path() + QStringLiteral("/channel.txt");
    CSection section;
    FillProfile(section);
    for (auto _ : state)
        if (section.SaveProfile(path) != 0)
            state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_SectionProfileSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SectionProfileLoad(benchmark::State& state)
{
    const QString path = ProfileFile();
    for (auto _ : state) {
        CSection section;
        // The count is checked too, since a load that stopped early would pass for a fast one.
        if (section.LoadProfile(path) != 0 || section.GetProfileCount() != kProfilePoints)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_SectionProfileLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SectionProfileCp(benchmark::State& state)
{
    benchpeers::CopyWithCp(state, ProfileFile());
}
BENCHMARK(BM_SectionProfileCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SectionProfileWc(benchmark::State& state)
{
    benchpeers::CountWithWc(state, ProfileFile());
}
BENCHMARK(BM_SectionProfileWc)->Unit(benchmark::kMillisecond)->UseRealTime();

// A WGS84 boundary file of a million vertices: an export from the map system (UTM 31N) and the
// file read back to latitude and longitude pairs, then those turned into map vertices again.
constexpr int kBoundaryVertices = 1000000;

// Holds a circular boundary in map coordinates, the settings that convert it and the file exported
// from it. The constructor loads the grid, proves it on one known point, generates the vertices
// and writes the file. Users reach it through one shared instance, so the settings must stay on
// UTM 31N.
struct SBoundaryData {
    QTemporaryDir dir;
    CCfg cfg;
    CArea area;
    QString path;
    bool ready = false;
    SBoundaryData()
    {
        cfg.SetDatabasePath(QStringLiteral(BV_STAGE_DIR "/data/Database/geo.db"));
        CCoordSys grid;
        if (cfg.LoadGrid(32631, grid) == 0) {
            cfg.SetMapCoordSys(grid);
            double lat = 0.0, lon = 0.0;
            // Loading alone isn't taken as proof: the point has to land near 52 degrees north and
            // 2 east. Its easting of 431000 lies 69 km west of the zone's central meridian at 3
            // degrees, about one degree at this latitude. MapToWGS84 takes the northing first.
            ready = cfg.MapToWGS84(5762000.0, 431000.0, lat, lon) == 0 && std::fabs(lat - 52.0) < 0.5
                    && std::fabs(lon - 2.0) < 1.5;
        }
        for (int i = 0; i < kBoundaryVertices; ++i) {
            // A million steps on a radius of 20,000 put the vertices about 0.126 apart. The first
            // vertex isn't repeated at the end.
            const double a = 2.0 * M_PI * i / kBoundaryVertices;
            area.AddVertex(431000.0 + 20000.0 * std::cos(a), 5762000.0 + 20000.0 * std::sin(a));
        }
        path = dir.path() + QStringLiteral("/boundary.b84");
        WriteWgs84BoundaryFile(path, area, &cfg);
    }
};

SBoundaryData& BoundaryData()
{
    // Built by whichever benchmark asks first, before that one's timed loop.
    static SBoundaryData data;
    return data;
}

// The shared boundary, or null (and the benchmark skipped) when the catalogue lacks its grid.
SBoundaryData* Boundary(benchmark::State& state)
{
    SBoundaryData& d = BoundaryData();
    if (d.ready)
        return &d;
    // Marks the benchmark as skipped, but the caller still has to return on null.
    state.SkipWithError("the UTM 31N grid of the staged geo.db is not available");
    return nullptr;
}

// Each vertex of the boundary in latitude and longitude, handed to 'each'.
template <class Each>
void ForEachLatLon(SBoundaryData& d, const Each& each)
{
    for (int i = 0; i < d.area.GetVertexCount(); ++i) {
        const CShapeVertex* v = d.area.GetVertex(i);
        double lat = 0.0, lon = 0.0;
        // Northing goes in first, so y comes before x.
        d.cfg.MapToWGS84(v->y, v->x, lat, lon);
        each(lat, lon);
    }
}

// The timed exports of 'area' to 'path'.
void TimeExports(benchmark::State& state, const QString& path, const CArea& area, CCfg& cfg)
{
    for (auto _ : state)
        if (WriteWgs84BoundaryFile(path, area, &cfg) != 0)
            state.SkipWithError("export failed");
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void BM_BoundaryFileExport(benchmark::State& state)
{
    SBoundaryData* boundary = Boundary(state);
    if (!boundary)
        return;
    // Exports to a second file; boundary.b84 stays as it was for the read, import, cp and wc
    // benchmarks.
    TimeExports(state, boundary->dir.path() + QStringLiteral("/written.b84"), boundary->area, boundary->cfg);
}
BENCHMARK(BM_BoundaryFileExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same boundary in a project whose map system is WGS84 latitude and longitude: the export is
// file work alone.
void BM_BoundaryFileExportGeographic(benchmark::State& state)
{
    SBoundaryData* boundary = Boundary(state);
    if (!boundary)
        return;
    // Separate settings, because switching the shared ones to geographic would break the
    // conversions of the other boundary benchmarks.
    CCfg cfg;
    cfg.SetDatabasePath(QStringLiteral(BV_STAGE_DIR "/data/Database/geo.db"));
    CCoordSys geographic;
    if (cfg.LoadGeographic(4326, geographic) != 0) {
        state.SkipWithError("WGS84 of the staged geo.db is not available");
        return;
    }
    cfg.SetMapCoordSys(geographic);
    CArea area;
    // Longitude is x and latitude is y, the reverse of the callback's order.
    ForEachLatLon(*boundary, [&](double lat, double lon) { area.AddVertex(lon, lat); });
    const QString path = boundary->dir.path() + QStringLiteral("/geographic.b84");
    TimeExports(state, path, area, cfg);
    std::vector<std::pair<double, double>> pairs;
    // Checked once, after timing. The pairs hold latitude first, so first is compared with y. The
    // size is tested before the first element is touched, and 1e-8 degrees is about a millimetre
    // on the ground.
    if (ReadWgs84BoundaryFile(path, pairs) != 0 || pairs.size() != static_cast<std::size_t>(area.GetVertexCount())
        || std::fabs(pairs[0].first - area.GetVertex(0)->y) > 1e-8 || std::fabs(pairs[0].second - area.GetVertex(0)->x) > 1e-8)
        state.SkipWithError("the file does not hold the boundary's latitudes and longitudes");
}
BENCHMARK(BM_BoundaryFileExportGeographic)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of the export that is not file work: the vertices converted to latitude and longitude.
void BM_BoundaryToWgs84Only(benchmark::State& state)
{
    SBoundaryData* boundary = Boundary(state);
    if (!boundary)
        return;
    SBoundaryData& d = *boundary;
    for (auto _ : state) {
        // The sum gives the conversions a result that is used, so they can't be optimized away.
        double sum = 0.0;
        ForEachLatLon(d, [&](double lat, double lon) { sum += lat + lon; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * d.area.GetVertexCount());
}
BENCHMARK(BM_BoundaryToWgs84Only)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoundaryFileRead(benchmark::State& state)
{
    SBoundaryData* boundary = Boundary(state);
    if (!boundary)
        return;
    SBoundaryData& d = *boundary;
    for (auto _ : state) {
        // Declared inside the loop, so growing the list to a million pairs is measured with each
        // read.
        std::vector<std::pair<double, double>> pairs;
        if (ReadWgs84BoundaryFile(d.path, pairs) != 0 || pairs.size() != kBoundaryVertices)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(d.path).size());
}
BENCHMARK(BM_BoundaryFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoundaryFileImport(benchmark::State& state)
{
    SBoundaryData* boundary = Boundary(state);
    if (!boundary)
        return;
    SBoundaryData& d = *boundary;
    for (auto _ : state) {
        std::vector<std::pair<double, double>> pairs;
        CArea area;
        // The vertices are appended only after a successful read, and a fresh area per pass keeps
        // the boundary from growing.
        if (ReadWgs84BoundaryFile(d.path, pairs) != 0 || AppendWgs84Vertices(area, pairs, &d.cfg) != 0)
            state.SkipWithError("import failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(d.path).size());
}
BENCHMARK(BM_BoundaryFileImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoundaryFileCp(benchmark::State& state)
{
    benchpeers::CopyWithCp(state, BoundaryData().path);
}
BENCHMARK(BM_BoundaryFileCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoundaryFileWc(benchmark::State& state)
{
    benchpeers::CountWithWc(state, BoundaryData().path);
}
BENCHMARK(BM_BoundaryFileWc)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoundaryInsideTest(benchmark::State& state)
{
    CArea area;
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        // The radius swings between 900 and 1100 in 37 waves, so nearness to the centre alone
        // doesn't settle points in that band.
        const double r = 1000.0 + 100.0 * std::sin(a * 37.0); // a wavy ring
        area.AddVertex(r * std::cos(a), r * std::sin(a));
    }
    int k = 0;
    for (auto _ : state) {
        // Walks a square from -1000 to 1000 with y moving seven times as fast as x. At k = 1000
        // the point is (0, -3), well inside; at k = 300 it is (-700, -901), about 1141 from the
        // centre and outside.
        const double x = (k % 2001) - 1000.0, y = ((k * 7) % 2001) - 1000.0;
        benchmark::DoNotOptimize(area.IsPointInside(x, y));
        ++k;
    }
    state.counters["points/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoundaryInsideTest);

} // namespace

// A large project: 2,000 waypoints, 100 routes of 50 points, 500 boundaries of 200 vertices,
// 1,000 sections with 20 profile points and 1,000 comments (about 7.7 MB of project file).
void FillLargeProject(SAppProject& p)
{
    for (int i = 0; i < 2000; ++i) {
        auto* w = new CWaypoint;
        // Padded to five digits, so number 42 becomes WPT00042.
        w->name = QStringLiteral("WPT%1").arg(i, 5, 10, QLatin1Char('0'));
        w->latitude = 52.0 + i * 1e-4;
        w->longitude = 4.0 + i * 1e-4;
        p.waypoints.Add(w);
    }
    for (int r = 0; r < 100; ++r) {
        auto* route = new CRoute;
        route->name = QStringLiteral("ROUTE%1").arg(r);
        for (int i = 0; i < 50; ++i) {
            auto* w = new CWaypoint;
            w->name = QStringLiteral("P%1").arg(i);
            w->latitude = 52.0 + i * 1e-3;
            // Each route gets its own meridian, 0.001 degrees from the last, and its points run
            // north along it.
            w->longitude = 4.0 + r * 1e-3;
            route->Add(w);
        }
        p.routes.Add(route);
    }
    for (int a = 0; a < 500; ++a) {
        auto* area = new CArea;
        area->name = QStringLiteral("BOUNDARY%1").arg(a, 4, 10, QLatin1Char('0'));
        // 200 steps of 0.0314 radians come just short of a full turn, so the ring doesn't repeat
        // its first vertex. The third value falls from -5.00 to -6.99.
        for (int i = 0; i < 200; ++i)
            area->AppendVertex(new CShapeVertex(431000.0 + a + std::cos(i * 0.0314) * 100.0,
                                                5811000.0 + std::sin(i * 0.0314) * 100.0, -5.0 - i * 0.01));
        p.areas.Add(area);
    }
    for (int s = 0; s < 1000; ++s) {
        // Sections run 200 northwards and lie 1 apart in easting.
        auto* section = new CSection(431000.0 + s, 5811000.0, 431000.0 + s, 5811200.0);
        section->name = QStringLiteral("SECTION%1").arg(s, 4, 10, QLatin1Char('0'));
        // A V-shaped channel: -3 at the start, -8 at point 10 and -3.5 at point 19, which lies at
        // 190.
        for (int i = 0; i < 20; ++i)
            section->AddProfilePoint(i * 10.0, -8.0 + std::abs(i - 10) * 0.5);
        p.sections.Add(section);
    }
    for (int c = 0; c < 1000; ++c) {
        auto* comment = new CComment;
        comment->text = QStringLiteral("Obstruction %1 reported by the harbour master").arg(c);
        comment->latitude = 52.0 + c * 1e-4;
        comment->longitude = 4.0;
        p.comments.Add(comment);
    }
}

void BM_ProjectFileSave(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/large.bvp");
    // Save gets just a path, so the project to be written has to exist as an object before the
    // call.
    SAppProject project;
    FillLargeProject(project);
    qint64 bytes = 0;
    for (auto _ : state) {
        if (CFileProject().Save(path) != 0)
            state.SkipWithError("save failed");
        bytes += QFileInfo(path).size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ProjectFileSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectFileLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/large.bvp");
    {
        // This project is gone before the loop, where each pass creates an empty one for Load to
        // fill.
        SAppProject project;
        FillLargeProject(project);
        if (CFileProject().Save(path) != 0) {
            state.SkipWithError("save failed");
            return;
        }
    }
    const qint64 size = QFileInfo(path).size();
    qint64 bytes = 0;
    for (auto _ : state) {
        SAppProject project;
        // 500 is the number of boundaries FillLargeProject adds; change the two together.
        if (CFileProject().Load(path) != 0 || project.areas.GetCount() != 500)
            state.SkipWithError("load failed");
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ProjectFileLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

QString LargeProjectFile()
{
    static QTemporaryDir dir;
    // Built once and shared by the cp, wc, XML reader and xmllint benchmarks.
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/large.bvp");
        SAppProject project;
        FillLargeProject(project);
        CFileProject().Save(p);
        return p;
    }();
    return path;
}

void BM_ProjectFileCp(benchmark::State& state)
{
    benchpeers::CopyWithCp(state, LargeProjectFile());
}
BENCHMARK(BM_ProjectFileCp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProjectFileWc(benchmark::State& state)
{
    benchpeers::CountWithWc(state, LargeProjectFile());
}
BENCHMARK(BM_ProjectFileWc)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ceiling of the XML reader under the project file reader: a bare readNext loop of
// QXmlStreamReader over the file's bytes, read from the file in every iteration as a load does.
void BM_ProjectFileXmlReader(benchmark::State& state)
{
    const QString path = LargeProjectFile();
    qint64 tokens = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("open failed");
            // SkipWithError doesn't leave the loop by itself.
            break;
        }
        QXmlStreamReader reader(file.readAll());
        // Leaves prefixes unresolved, which spares the reader that work.
        reader.setNamespaceProcessing(false);
        // atEnd also turns true on a parse error, so the loop ends on a broken file and hasError
        // has to tell the cases apart.
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        if (reader.hasError())
            state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(tokens);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ProjectFileXmlReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// xmllint's streaming reader over the same file.
void BM_ProjectFileXmllint(benchmark::State& state)
{
    // Kept in a named array because constData points into it, and the pointer is used in each
    // pass.
    const QByteArray path = QFile::encodeName(LargeProjectFile());
    for (auto _ : state)
        if (!benchpeers::Run({"xmllint", "--stream", "--noout", path.constData()}))
            state.SkipWithError("xmllint failed");
    state.SetBytesProcessed(state.iterations() * QFileInfo(LargeProjectFile()).size());
}
BENCHMARK(BM_ProjectFileXmllint)->Unit(benchmark::kMillisecond)->UseRealTime();


BENCHMARK_MAIN();
