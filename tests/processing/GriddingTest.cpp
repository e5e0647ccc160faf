// Gridding of triangulated points into a matrix: the lattice, the two sets of triangle rules,
// clipping, the size refusal, the worker's cancel and file handling, and the values against GDAL's
// linear interpolation over its own Delaunay triangulation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <map>
#include <random>
#include <set>

#include "canvas/ShapePolygon.h"
#include "map/Layer.h"
#include "processing/Delaunay.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "processing/Gridding.h"
#include "foundation/ImportProgressRecord.h"
#include "support/TestSupport.h"

namespace {

// What one gridding run leaves behind for a test to check. CGridding is built from settings, so
// the member starts from default ones until GridTriangles assigns the real one.
struct SGridOut {
    uint32_t columns = 0, rows = 0;
    std::unique_ptr<CGrid> grid;
    CGridding gridding{SGriddingSettings()};
};

// Runs the steps of a gridding in the order they depend on each other: the extent from the
// triangles, the node counts from that extent, a grid created at those counts and placed on that
// extent, then the fill. A step that fails is recorded by EXPECT and the run goes on, because
// gtest's ASSERT macros can't be used in a function that returns a value.
SGridOut GridTriangles(const std::vector<CTrTriangle>& triangles, const SGriddingSettings& settings)
{
    SGridOut out;
    out.gridding = CGridding(settings);
    EXPECT_TRUE(out.gridding.ComputeExtent(triangles));
    EXPECT_TRUE(out.gridding.ComputeSize(out.columns, out.rows));
    out.grid = std::make_unique<CGrid>();
    // The counts are narrowed to 16 bits here, which keeps their value because ComputeSize has
    // already refused larger ones.
    EXPECT_TRUE(out.grid->Create(static_cast<uint16_t>(out.columns), static_cast<uint16_t>(out.rows), 1));
    out.grid->SetCellSize(settings.spacing);
    out.grid->SetExtent(out.gridding.minX, out.gridding.minY, out.gridding.maxX, out.gridding.maxY);
    EXPECT_TRUE(out.gridding.Fill(triangles, *out.grid));
    return out;
}

// Linear interpolation reproduces a plane, so the value due at a node follows from its position
// alone: corner (10, 0) has height 13 and corner (0, 10) has 23. The list has one element because
// ComputeExtent and Fill take lists.
std::vector<CTrTriangle> OneTriangle(double ax, double ay, double bx, double by, double cx, double cy)
{
    // Heights on the plane z = x + 2y + 3.
    return {CTrTriangle(CShapeVertex(ax, ay, ax + 2 * ay + 3), CShapeVertex(bx, by, bx + 2 * by + 3),
                        CShapeVertex(cx, cy, cx + 2 * cy + 3))};
}

// Nodes 0 to 10 make 11 columns, and the maximum of the extent lies one spacing past the last
// node: 0 + 11 × 1 = 11. The triangle is only 10 wide, well inside the size limit under either
// variant's rule, so both must give the same matrix.
TEST(Gridding, SingleTriangleFillsTheNodesInsideInBothVariants)
{
    for (EGriddingVariant variant : {EGriddingVariant::Import, EGriddingVariant::Vector}) {
        SGriddingSettings settings;
        settings.variant = variant;
        settings.spacing = 1.0;
        settings.maxTriangleSize = 200.0;
        const SGridOut out = GridTriangles(OneTriangle(0, 0, 10, 0, 0, 10), settings);
        EXPECT_EQ(out.columns, 11u);
        EXPECT_EQ(out.rows, 11u);
        EXPECT_EQ(out.gridding.minX, 0.0);
        EXPECT_EQ(out.gridding.minY, 0.0);
        EXPECT_EQ(out.gridding.maxX, 11.0);
        EXPECT_EQ(out.gridding.maxY, 11.0);
        // 11 + 10 + ... + 1 = 66 nodes have column + row <= 10. Nodes exactly on the edges count
        // as inside, the slanted edge included.
        EXPECT_EQ(out.grid->CountUsedCells(0), 66);
        for (int row = 0; row < 11; ++row)
            for (int column = 0; column < 11; ++column) {
                // Cells run along a row first, starting with the southernmost. Node (3, 4) is cell
                // 3 + 4 × 11 = 47 and must hold 3 + 8 + 3 = 14.
                const double value = out.grid->GetValueAt(static_cast<uint32_t>(column + row * 11));
                if (column + row <= 10)
                    EXPECT_DOUBLE_EQ(value, column + 2 * row + 3) << column << "," << row;
                else
                    EXPECT_EQ(value, CGrid::kVoid) << column << "," << row;
            }
    }
}

// The minimum drops its fraction, -3.7 to -3 and -1.2 to -1, so part of the triangle lies outside
// the lattice. Rounding down would give -4 and -2 and shift the matrix by a node. The maximum
// drops its fraction and gains one spacing: 4.5 gives 5 and 6.2 gives 7.
TEST(Gridding, NegativeBoundsSnapTowardZero)
{
    SGriddingSettings settings;
    settings.spacing = 1.0;
    CGridding gridding(settings);
    ASSERT_TRUE(gridding.ComputeExtent(OneTriangle(-3.7, -1.2, 4.5, 0, 0, 6.2)));
    EXPECT_EQ(gridding.minX, -3.0);
    EXPECT_EQ(gridding.minY, -1.0);
    EXPECT_EQ(gridding.maxX, 5.0);
    EXPECT_EQ(gridding.maxY, 7.0);
}

// Import holds the limit against the triangle's bounding box, Vector against its circumradius. For
// a right triangle that radius is half the longest side: sqrt(250² + 100²) / 2 = 134.6, so the
// same triangle passes Vector at 200 and fails at 130, while its 250 wide box fails Import at 200.
TEST(Gridding, TriangleSizeRulesOfTheTwoVariants)
{
    // A 250 wide, 100 high right triangle: its box is wider than 200, its circumradius about 135.
    // A 150 x 150 right triangle: box within 200, circumradius about 106.
    struct Case {
        EGriddingVariant variant;
        double limit;
        std::vector<CTrTriangle> triangle;
        bool filled;
    };
    const Case cases[] = {
        {EGriddingVariant::Import, 200, OneTriangle(0, 0, 250, 0, 0, 100), false},
        {EGriddingVariant::Vector, 200, OneTriangle(0, 0, 250, 0, 0, 100), true},
        {EGriddingVariant::Vector, 130, OneTriangle(0, 0, 250, 0, 0, 100), false},
        {EGriddingVariant::Import, 200, OneTriangle(0, 0, 150, 0, 0, 150), true},
        {EGriddingVariant::Vector, 100, OneTriangle(0, 0, 150, 0, 0, 150), false},
    };
    for (const Case& c : cases) {
        SGriddingSettings settings;
        settings.variant = c.variant;
        settings.spacing = 10.0;
        settings.maxTriangleSize = c.limit;
        CGridding gridding(settings);
        CTrTriangle t(c.triangle[0]);
        EXPECT_EQ(gridding.IsFilled(t), c.filled) << static_cast<int>(c.variant) << " " << c.limit;
    }
    // The vector variant's extent comes only from triangles within the limit: none here.
    SGriddingSettings vector;
    vector.variant = EGriddingVariant::Vector;
    vector.maxTriangleSize = 100.0;
    CGridding gridding(vector);
    // The radius of 134.6 exceeds 100, so no triangle is left to span an extent. ComputeExtent
    // reports that by returning false.
    EXPECT_FALSE(gridding.ComputeExtent(OneTriangle(0, 0, 250, 0, 0, 100)));
}

// All heights are 1, so a node is either 1 or void and the count alone shows what the rings
// removed.
TEST(Gridding, ClipRingsCutHoles)
{
    // A 20 x 20 square of two triangles, the first ring its whole area, the second a hole 5..10.
    std::vector<CTrTriangle> triangles = {
        CTrTriangle(CShapeVertex(0, 0, 1), CShapeVertex(20, 0, 1), CShapeVertex(20, 20, 1)),
        CTrTriangle(CShapeVertex(0, 0, 1), CShapeVertex(20, 20, 1), CShapeVertex(0, 20, 1))};
    CShapePolygon clip;
    // The outer ring stands one unit clear of the square and the hole's sides run halfway between
    // nodes, so no node lies on a ring and the result doesn't hang on how a boundary point is
    // judged.
    const double outer[][2] = {{-1, -1}, {21, -1}, {21, 21}, {-1, 21}};
    const double hole[][2] = {{4.5, 4.5}, {10.5, 4.5}, {10.5, 10.5}, {4.5, 10.5}};
    for (const auto& v : outer)
        clip.AddVertexToRing(new CShapeVertex(v[0], v[1]), 0);
    for (const auto& v : hole)
        clip.AddVertexToRing(new CShapeVertex(v[0], v[1]), 1);
    SGriddingSettings settings;
    settings.spacing = 1.0;
    // The settings keep the address of this local polygon, so it has to stay alive until the fill
    // is done.
    settings.clip = &clip;
    const SGridOut out = GridTriangles(triangles, settings);
    // Nodes 0 to 20 each way make 441; the hole takes nodes 5 to 10 each way, 36 of them, leaving
    // 405.
    EXPECT_EQ(out.grid->CountUsedCells(0), 21 * 21 - 6 * 6);
    EXPECT_EQ(out.grid->GetValue(7, 7), CGrid::kVoid);
    EXPECT_EQ(out.grid->GetValue(4, 7), 1.0);
}

// The range is checked on the rounded value: 0.199 becomes 0.20 and passes, 0.194 becomes 0.19 and
// fails, 30.004 becomes 30 and passes. Text that isn't a number gives 0, which the range refuses.
TEST(Gridding, ImportSpacingIsRoundedToTwoDecimals)
{
    struct Case {
        const char* text;
        double spacing;
        bool valid;
    };
    const Case cases[] = {{"0.199", 0.20, true}, {"0.194", 0.19, false}, {"30", 30.0, true},
                          {"30.004", 30.0, true}, {"30.01", 30.01, false}, {"abc", 0.0, false}};
    for (const Case& c : cases) {
        const double s = CGridding::ImportSpacing(QString::fromLatin1(c.text));
        EXPECT_NEAR(s, c.spacing, 1e-12) << c.text;
        EXPECT_EQ(CGridding::IsValidSpacing(EGriddingVariant::Import, s), c.valid) << c.text;
    }
    EXPECT_TRUE(CGridding::IsValidSpacing(EGriddingVariant::Vector, 10.0));
    EXPECT_FALSE(CGridding::IsValidSpacing(EGriddingVariant::Vector, 10.01));
    EXPECT_FALSE(CGridding::IsValidSpacing(EGriddingVariant::Vector, 0.09));
}

// At spacing 1 a width of 65600 needs 65601 columns. Cast to 16 bits that would be 65601 - 65536 =
// 65, a small matrix that looks valid. The huge triangle limit keeps the size rule from dropping
// the triangle first.
TEST(Gridding, MoreThan65535ColumnsAreRefusedInsteadOfWrapping)
{
    SGriddingSettings settings;
    settings.spacing = 1.0;
    settings.maxTriangleSize = 1e9;
    CGridding gridding(settings);
    ASSERT_TRUE(gridding.ComputeExtent(OneTriangle(0, 0, 65600, 0, 0, 10)));
    uint32_t columns = 0, rows = 0;
    EXPECT_FALSE(gridding.ComputeSize(columns, rows));
    // The counts are written even when ComputeSize refuses them, so a caller has to go by the
    // return value and not by the counts.
    EXPECT_GT(columns, CGridding::kMaxNodes);
    EXPECT_EQ(rows, 11u);

    // Through the worker: refused after triangulation, before any grid exists, no file written.
    const QString folder = bvtest::NewTempFolder();
    CGriddingJob job;
    job.StartTriangulation({CShapeVertex(0, 0, 1), CShapeVertex(65600, 0, 1), CShapeVertex(0, 10, 1)}, settings);
    job.Wait();
    EXPECT_EQ(job.GetStage(), CGriddingJob::Failed);
    EXPECT_EQ(job.GetFailure(), CGriddingJob::TooManyNodes);
    // Filling after a failed triangulation must be harmless: no grid to take and nothing written
    // to the folder.
    job.StartFilling(folder + QStringLiteral("/wide.mtx"));
    job.Wait();
    EXPECT_EQ(job.TakeGrid(), nullptr);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(Gridding, JobWritesTheMatrixAndCancelLeavesNoFile)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 400.0);
    std::set<CShapeVertex> points;
    // The set drops a point whose position is already present, so the loop runs until there are
    // 2000 different positions.
    while (points.size() < 2000) {
        const double x = coordinate(random), y = coordinate(random);
        points.insert(CShapeVertex(x, y, std::sin(x / 50.0) * 10.0 + y / 20.0));
    }
    SGriddingSettings settings;
    settings.spacing = 0.5;
    settings.maxTriangleSize = 1000.0;
    const QString folder = bvtest::NewTempFolder();
    const QString path = folder + QStringLiteral("/cloud.mtx");

    // A run cancelled while it fills: no file, not even the part file.
    {
        CGriddingJob job;
        job.StartTriangulation(points, settings);
        job.Wait();
        ASSERT_EQ(job.GetStage(), CGriddingJob::Triangulated);
        job.StartFilling(path);
        // The cancel can reach the worker before, during or after the fill, so both outcomes below
        // are accepted.
        job.Cancel();
        job.Wait();
        // The fill checks for a cancel before its first triangle; a machine fast enough to finish
        // first must then have written the whole file.
        if (job.GetStage() == CGriddingJob::Cancelled) {
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
            EXPECT_EQ(job.TakeGrid(), nullptr);
        } else {
            EXPECT_EQ(job.GetStage(), CGriddingJob::Done);
            // Removed so that the file found further down can only come from the whole run.
            QFile::remove(path);
        }
    }
    // The fill itself stops when its progress says so.
    {
        std::vector<CTrTriangle> triangles;
        ASSERT_TRUE(CDelaunay().Triangulate(points, triangles));
        CGridding gridding(settings);
        ASSERT_TRUE(gridding.ComputeExtent(triangles));
        uint32_t columns = 0, rows = 0;
        ASSERT_TRUE(gridding.ComputeSize(columns, rows));
        CGrid grid;
        ASSERT_TRUE(grid.Create(static_cast<uint16_t>(columns), static_cast<uint16_t>(rows), 1));
        grid.SetCellSize(settings.spacing);
        grid.SetExtent(gridding.minX, gridding.minY, gridding.maxX, gridding.maxY);
        int calls = 0;
        // The callback answers true, true, false. Fill must return false at the third answer and
        // not call again, which the count of 3 confirms.
        EXPECT_FALSE(gridding.Fill(triangles, grid, [&](int) { return ++calls < 3; }));
        EXPECT_EQ(calls, 3);
    }
    // A whole run: the file holds the grid's values; the progress window gets the file's row,
    // moving on and completed at the end.
    std::mutex lock;
    std::vector<std::pair<QString, int>> rows;  // action, percent of state 1 rows as -percent
    // The poster takes over each record and frees it with std::free. The lock is there because
    // records can arrive from the job's worker thread. A completed row is stored with its
    // percentage negated, so completion at 100 reads -100 and can't be mistaken for a running row
    // at 100.
    SetImportProgressPoster([&](ImportProgressRecord* r) {
        std::lock_guard<std::mutex> hold(lock);
        if (QString::fromUtf16(r->job) == QStringLiteral("cloud.mtx"))
            rows.emplace_back(QString::fromUtf16(r->action), r->state == ImportProgressRecord::kCompleted ? -r->progress : r->progress);
        std::free(r);
        return true;
    });
    CGriddingJob job;
    job.StartTriangulation(points, settings);
    job.Wait();
    ASSERT_EQ(job.GetStage(), CGriddingJob::Triangulated);
    job.StartFilling(path);
    job.Wait();
    // The poster refers to locals of this test, so it is taken out once the job has finished.
    // After that the rows can be read without the lock.
    SetImportProgressPoster(nullptr);
    ASSERT_EQ(job.GetStage(), CGriddingJob::Done);
    EXPECT_EQ(job.GetProgress(), 100);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.front(), std::make_pair(QStringLiteral("Generating matrix"), 0));
    EXPECT_GT(rows[1].second, 0);
    EXPECT_EQ(rows.back(), std::make_pair(QStringLiteral("Completed"), -100));
    std::unique_ptr<CGrid> grid = job.TakeGrid();
    ASSERT_NE(grid, nullptr);
    // The finished matrix stands alone in the folder, with no part file left beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("cloud.mtx")});
    CLayer layer;
    layer.grid = new CGrid;
    ASSERT_EQ(CFileMatrix().Read(path, &layer), 0);
    const CGrid* read = static_cast<CGrid*>(layer.grid);
    ASSERT_EQ(read->GetCellCount(), grid->GetCellCount());
    // The file holds single-precision values, so the grid's doubles are rounded to float before
    // comparing. The void value -9999 is exact in a float, so void cells compare equal too.
    for (uint32_t i = 0; i < grid->GetCellCount(); i += 97)
        EXPECT_EQ(read->GetValueAt(i), static_cast<double>(static_cast<float>(grid->GetValueAt(i))));
}

TEST(Gridding, FirstPointAtAPositionKeepsItsHeight)
{
    std::vector<CShapeVertex> loaded = {CShapeVertex(5, 1, 10), CShapeVertex(2, 2, 20), CShapeVertex(5, 1, 30),
                                        CShapeVertex(2, 2, 40), CShapeVertex(2, 1, 50), CShapeVertex(5, 1, 60)};
    std::set<CShapeVertex> points;
    InsertFirstWins(loaded, points);
    ASSERT_EQ(points.size(), 3u);
    std::vector<double> heights;
    for (const CShapeVertex& v : points)
        heights.push_back(v.z);
    // The set orders by x, then y, and ignores the height: (2, 1), (2, 2), (5, 1). Each keeps the
    // height loaded first, so 10 stays at (5, 1) although 30 and 60 follow.
    EXPECT_EQ(heights, (std::vector<double>{50, 20, 10}));
}

// Three points on one line span no triangle. The job must report this as its own failure, distinct
// from TooManyNodes.
TEST(Gridding, CollinearPointsFailTheTriangulation)
{
    CGriddingJob job;
    job.StartTriangulation({CShapeVertex(0, 0, 1), CShapeVertex(1, 1, 2), CShapeVertex(2, 2, 3)}, SGriddingSettings());
    job.Wait();
    EXPECT_EQ(job.GetStage(), CGriddingJob::Failed);
    EXPECT_EQ(job.GetFailure(), CGriddingJob::TriangulationFailed);
}

// Distance of a point to the nearest edge of the triangles, for skipping nodes on shared edges.
double DistanceToEdges(const std::vector<CTrTriangle>& triangles, double x, double y)
{
    // Stays at this huge value when no triangle is near the point, which the caller reads as far
    // from every edge.
    double best = 1e300;
    for (const CTrTriangle& t : triangles) {
        double minX, minY, maxX, maxY;
        t.GetBounds(minX, minY, maxX, maxY);
        // A triangle whose box is more than 1 away can't have an edge closer than 1. Results above
        // 1 may therefore be too large, which doesn't matter to a caller that tests against 1e-6.
        if (x < minX - 1 || x > maxX + 1 || y < minY - 1 || y > maxY + 1)
            continue;
        for (int k = 0; k < 3; ++k) {
            const CShapeVertex& a = t.corners[k];
            const CShapeVertex& b = t.corners[(k + 1) % 3];
            const double dx = b.x - a.x, dy = b.y - a.y;
            // The position of the nearest point along the edge, held between its two ends. For the
            // edge (0, 0) to (10, 0) and the point (10.5, 0.5), 105 / 100 = 1.05 is cut to 1, and
            // the distance is measured to the end: 0.707.
            const double u = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(a.x + u * dx - x, a.y + u * dy - y));
        }
    }
    return best;
}

TEST(Gridding, ValuesEqualGdalLinearInterpolation)
{
    BV_REQUIRE_PEER("gdal_grid");
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0);
    std::uniform_real_distribution<double> height(-20.0, 5.0);
    std::set<CShapeVertex> points;
    QByteArray csv = "x,y,z\n";
    while (points.size() < 300) {
        const CShapeVertex v(coordinate(random), coordinate(random), height(random));
        // A line is written only for a point the set accepted, so both programs grid the same
        // points. Seventeen digits bring a double back unchanged.
        if (points.insert(v).second)
            csv += QByteArray::number(v.x, 'g', 17) + ',' + QByteArray::number(v.y, 'g', 17) + ',' +
                   QByteArray::number(v.z, 'g', 17) + '\n';
    }
    std::vector<CTrTriangle> triangles;
    ASSERT_TRUE(CDelaunay().Triangulate(points, triangles));
    SGriddingSettings settings;
    settings.spacing = 1.0;
    // A limit this large switches the size rule off in effect, so long thin triangles at the rim
    // are filled as GDAL fills them.
    settings.maxTriangleSize = 1e9;
    const SGridOut out = GridTriangles(triangles, settings);

    const QString folder = bvtest::NewTempFolder();
    QFile file(folder + QStringLiteral("/points.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    // Closing flushes the text to disk before gdal_grid, a separate process, opens it.
    file.close();
    QFile vrt(folder + QStringLiteral("/points.vrt"));
    ASSERT_TRUE(vrt.open(QIODevice::WriteOnly));
    vrt.write("<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource>" + file.fileName().toUtf8() +
              "</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
              "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/></OGRVRTLayer></OGRVRTDataSource>");
    vrt.close();
    // GDAL's pixel centres on our nodes: the extent shifted by half a cell, rows north first.
    const double s = settings.spacing;
    const QString tif = folder + QStringLiteral("/grid.tif");
    int code = -1;
    // With minX 0, 100 columns and spacing 1 the extent is -0.5 to 99.5, so pixel centres fall on
    // 0 to 99. A radius of 0 makes GDAL write nodata outside the triangulation instead of taking
    // the nearest point's height.
    bvtest::RunProgram(QStringLiteral("gdal_grid"),
                       {QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("linear:radius=0:nodata=-9999"),
                        QStringLiteral("-ot"), QStringLiteral("Float64"), QStringLiteral("-txe"),
                        QString::number(out.gridding.minX - s / 2, 'g', 17),
                        QString::number(out.gridding.minX + (out.columns - 0.5) * s, 'g', 17), QStringLiteral("-tye"),
                        QString::number(out.gridding.minY + (out.rows - 0.5) * s, 'g', 17),
                        QString::number(out.gridding.minY - s / 2, 'g', 17), QStringLiteral("-outsize"),
                        QString::number(out.columns), QString::number(out.rows), QStringLiteral("-l"),
                        QStringLiteral("points"), vrt.fileName(), tif},
                       {}, &code);
    ASSERT_EQ(code, 0);
    const QByteArray xyz = bvtest::RunProgram(
        QStringLiteral("gdal_translate"),
        {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("XYZ"), QStringLiteral("-co"),
         QStringLiteral("DECIMAL_PRECISION=15"), tif, QStringLiteral("/vsistdout/")},
        {}, &code);
    ASSERT_EQ(code, 0);
    int compared = 0, skipped = 0;
    for (const QByteArray& line : xyz.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // Passes over the empty piece after the last line break.
        if (f.size() != 3)
            continue;
        const double x = f[0].toDouble(), y = f[1].toDouble(), z = f[2].toDouble();
        const double ours = out.grid->GetValue(x, y);
        // This close to an edge, rounding decides which triangle takes the node or, on the
        // outline, whether one does at all, so the two programs may rightly differ.
        if (DistanceToEdges(triangles, x, y) < 1e-6) {
            ++skipped;
            continue;
        }
        // Heights lie between -20 and 5 and interpolation stays within them, so -9999 can only
        // mean a node outside the triangulation.
        if (z == -9999.0) {
            EXPECT_EQ(ours, CGrid::kVoid) << x << "," << y;
        } else {
            // gdal_grid hands its values through single precision: a half unit in the last
            // place of a float32 on top of the double's agreement.
            EXPECT_NEAR(ours, z, 1e-9 + std::fabs(z) * 0x1p-24) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_EQ(compared + skipped > 0, true);
    // The lattice has about 10,000 nodes. Asking for more than half to be compared by value keeps
    // the test from passing on empty or mostly void output.
    EXPECT_GT(compared, 5000);
}

} // namespace
