// Sections laid over boundaries: names and placement of known shapes, the cut pieces against
// python3-shapely, the numbering of imported sections, and the WGS84 line file against cs2cs.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <cmath>
#include <memory>

#include "CanvasTestSupport.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ShapeVertex.h"
#include "canvas/Shapes.h"
#include "foundation/DisplaySettings.h"
#include "map/chart/ChartTestSupport.h"
#include "geodesy/Cfg.h"
#include "processing/SectionGenerator.h"
#include "project/Areas.h"
#include "project/Sections.h"
#include "support/TestSupport.h"

namespace {

std::unique_ptr<CArea> MakeArea(std::initializer_list<std::pair<double, double>> points, const char* name = "B")
{
    auto area = std::make_unique<CArea>();
    area->name = QString::fromLatin1(name);
    for (const auto& p : points)
        area->AddVertex(p.first, p.second);
    return area;
}

struct Ends {
    const char* name;
    double x1, y1, x2, y2;
};

void ExpectSections(CSections& sections, const std::vector<Ends>& expected)
{
    ASSERT_EQ(sections.GetCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const CSection* s = sections.GetAt(static_cast<int>(i));
        EXPECT_EQ(s->name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_NEAR(s->GetVertex(0)->x, expected[i].x1, 1e-9) << i;
        EXPECT_NEAR(s->GetVertex(0)->y, expected[i].y1, 1e-9) << i;
        EXPECT_NEAR(s->GetVertex(1)->x, expected[i].x2, 1e-9) << i;
        EXPECT_NEAR(s->GetVertex(1)->y, expected[i].y2, 1e-9) << i;
        EXPECT_FALSE(s->active);
        EXPECT_TRUE(s->visible);
    }
}

} // namespace

TEST(SectionGenerator, RectangleGivesFiveSectionsSouthToNorthRunningEast)
{
    auto rect = MakeArea({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    CSections sections;
    ASSERT_EQ(CSectionGenerator::Generate({rect.get()}, 90.0, 10.0, QStringLiteral("SECTION"), 1, &sections),
              CSectionGenerator::kOk);
    ExpectSections(sections, {{"SECTION0001", 0, 5, 100, 5},
                              {"SECTION0002", 0, 15, 100, 15},
                              {"SECTION0003", 0, 25, 100, 25},
                              {"SECTION0004", 0, 35, 100, 35},
                              {"SECTION0005", 0, 45, 100, 45}});

    // Westwards the ends swap and the numbering starts on the other side.
    CSections west;
    ASSERT_EQ(CSectionGenerator::Generate({rect.get()}, 270.0, 10.0, QStringLiteral("W"), 1, &west), 0);
    ExpectSections(west, {{"W0001", 100, 45, 0, 45},
                          {"W0002", 100, 35, 0, 35},
                          {"W0003", 100, 25, 0, 25},
                          {"W0004", 100, 15, 0, 15},
                          {"W0005", 100, 5, 0, 5}});
    // A direction beyond 360 (perpendicular to a section of azimuth 300) runs along 30 degrees.
    CSections slanted;
    ASSERT_EQ(CSectionGenerator::Generate({rect.get()}, 390.0, 10.0, QStringLiteral("S"), 1, &slanted), 0);
    ASSERT_GT(slanted.GetCount(), 0);
    for (const CSection* s : slanted.Elements())
        EXPECT_NEAR(s->GetAzimuth(), 30.0, 1e-9) << qPrintable(s->name);
}

TEST(SectionGenerator, UShapeAndIslandGiveLetteredPieces)
{
    // A U open to the north: the line through y = 25 crosses both arms, y = 5 the base only.
    auto u = MakeArea({{0, 0}, {100, 0}, {100, 50}, {70, 50}, {70, 10}, {30, 10}, {30, 50}, {0, 50}});
    CSections sections;
    ASSERT_EQ(CSectionGenerator::Generate({u.get()}, 90.0, 10.0, QStringLiteral("SECTION"), 1, &sections), 0);
    ExpectSections(sections, {{"SECTION0001", 0, 5, 100, 5},
                              {"SECTION0002A", 0, 15, 30, 15},
                              {"SECTION0002B", 70, 15, 100, 15},
                              {"SECTION0003A", 0, 25, 30, 25},
                              {"SECTION0003B", 70, 25, 100, 25},
                              {"SECTION0004A", 0, 35, 30, 35},
                              {"SECTION0004B", 70, 35, 100, 35},
                              {"SECTION0005A", 0, 45, 30, 45},
                              {"SECTION0005B", 70, 45, 100, 45}});
    // A line along the base's top edge meets the vertices (30,10) and (70,10), each counted once.
    const auto edge = CSectionGenerator::ClipLine({u.get()}, -10, 10, 110, 10);
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_DOUBLE_EQ(edge[0].second.x, 30.0);
    EXPECT_DOUBLE_EQ(edge[1].first.x, 70.0);

    // An island drawn as a second boundary cuts the lines crossing it.
    auto outer = MakeArea({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    auto island = MakeArea({{40, 20}, {60, 20}, {60, 30}, {40, 30}}, "I");
    CSections cut;
    ASSERT_EQ(CSectionGenerator::Generate({outer.get(), island.get()}, 90.0, 10.0, QStringLiteral("X"), 1, &cut), 0);
    ExpectSections(cut, {{"X0001", 0, 5, 100, 5},
                         {"X0002", 0, 15, 100, 15},
                         {"X0003A", 0, 25, 40, 25},
                         {"X0003B", 60, 25, 100, 25},
                         {"X0004", 0, 35, 100, 35},
                         {"X0005", 0, 45, 100, 45}});
}

TEST(SectionGenerator, RefusalsAddNothing)
{
    auto rect = MakeArea({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    auto two = MakeArea({{0, 0}, {10, 0}});
    auto dot = MakeArea({{5, 5}, {5, 5}, {5, 5}});
    CSections sections;
    auto* taken = new CSection(0, 0, 1, 1);
    taken->name = QStringLiteral("SECTION0012");
    sections.Add(taken);
    struct Case {
        std::vector<const CArea*> areas;
        double interval;
        long start;
        int result;
    } cases[] = {
        {{rect.get(), two.get()}, 10.0, 1, CSectionGenerator::kShortBoundary},
        {{}, 10.0, 1, CSectionGenerator::kNoBoundary},
        {{rect.get()}, 0.5, 1, CSectionGenerator::kBadInterval},
        {{rect.get()}, NAN, 1, CSectionGenerator::kBadInterval},
        // Twelve numbers are checked, also those of lines that miss the rectangle.
        {{rect.get()}, 10.0, 1, CSectionGenerator::kDuplicateNames},
        {{rect.get()}, 10.0, 13, CSectionGenerator::kOk},
        // All vertices in one point: nothing is made, and that is no failure.
        {{dot.get()}, 10.0, 1, CSectionGenerator::kOk},
    };
    for (const Case& c : cases) {
        const int before = sections.GetCount();
        EXPECT_EQ(CSectionGenerator::Generate(c.areas, 90.0, c.interval, QStringLiteral("SECTION"), c.start, &sections),
                  c.result);
        if (c.result != CSectionGenerator::kOk) {
            EXPECT_EQ(sections.GetCount(), before);
        }
    }
    EXPECT_EQ(sections.GetCount(), 6);
    EXPECT_EQ(sections.GetAt(1)->name, QStringLiteral("SECTION0013"));
    EXPECT_FALSE(CSectionGenerator::Message(CSectionGenerator::kBadInterval).isEmpty());

    // Start 0 or below is 1.
    CSections fresh;
    ASSERT_EQ(CSectionGenerator::Generate({rect.get()}, 90.0, 10.0, QStringLiteral("S"), -5, &fresh), 0);
    EXPECT_EQ(fresh.GetAt(0)->name, QStringLiteral("S0001"));
}

TEST(SectionGenerator, LetteredAndManyPieceNamesNeverRepeat)
{
    // A lettered name that exists already stops the run before anything is added.
    auto u = MakeArea({{0, 0}, {100, 0}, {100, 50}, {70, 50}, {70, 10}, {30, 10}, {30, 50}, {0, 50}});
    CSections sections;
    auto* taken = new CSection(0, 0, 1, 1);
    taken->name = QStringLiteral("SECTION0003B");
    sections.Add(taken);
    EXPECT_EQ(CSectionGenerator::Generate({u.get()}, 90.0, 10.0, QStringLiteral("SECTION"), 1, &sections),
              CSectionGenerator::kDuplicateNames);
    EXPECT_EQ(sections.GetCount(), 1);

    // A comb of 30 teeth: the line across the teeth is cut into 30 pieces with 30 distinct names.
    auto comb = std::make_unique<CArea>();
    comb->AddVertex(0, 0);
    for (int t = 0; t < 30; ++t) {
        comb->AddVertex(t * 10.0 + 6, 0);
        comb->AddVertex(t * 10.0 + 6, 50);
        comb->AddVertex(t * 10.0 + 10, 50);
        comb->AddVertex(t * 10.0 + 10, 0);
    }
    comb->AddVertex(300, -20);
    comb->AddVertex(0, -20);
    // Only the teeth: the comb's body lies below y = 0.
    const auto pieces = CSectionGenerator::ClipLine({comb.get()}, -5, 25, 305, 25);
    ASSERT_EQ(pieces.size(), 30u);
    QSet<QString> names;
    for (int p = 0; p < 30; ++p)
        names.insert(CSectionGenerator::PieceName(QStringLiteral("C"), 7, p, 30));
    EXPECT_EQ(names.size(), 30);
    EXPECT_EQ(CSectionGenerator::PieceName(QStringLiteral("C"), 7, 25, 30), QStringLiteral("C0007Z"));
    EXPECT_EQ(CSectionGenerator::PieceName(QStringLiteral("C"), 7, 26, 30), QStringLiteral("C0007AA"));
    EXPECT_EQ(CSectionGenerator::PieceName(QStringLiteral("C"), 7, 0, 1), QStringLiteral("C0007"));
}

TEST(SectionGenerator, TouchingOneVertexGivesNothing)
{
    auto diamond = MakeArea({{50, 0}, {100, 50}, {50, 100}, {0, 50}});
    EXPECT_TRUE(CSectionGenerator::ClipLine({diamond.get()}, 0, 100, 100, 100).empty());
    const auto through = CSectionGenerator::ClipLine({diamond.get()}, -10, 50, 110, 50);
    ASSERT_EQ(through.size(), 1u);
    EXPECT_DOUBLE_EQ(through[0].first.x, 0.0);
    EXPECT_DOUBLE_EQ(through[0].second.x, 100.0);
}

TEST(SectionGenerator, CutPiecesEqualShapelyIntersection)
{
    BV_REQUIRE_SHAPELY();
    QRandomGenerator rng(4711);
    // Star-shaped outer rings around (500, 500) with two square holes each.
    struct Poly {
        std::vector<std::pair<double, double>> outer;
        std::vector<std::vector<std::pair<double, double>>> holes;
        double x1, y1, x2, y2;
    };
    std::vector<Poly> polys;
    for (int i = 0; i < 40; ++i) {
        Poly p;
        const int n = 5 + rng.bounded(30);
        for (int k = 0; k < n; ++k) {
            const double angle = 2 * M_PI * k / n;
            const double r = 300 + rng.generateDouble() * 200;
            p.outer.emplace_back(500 + r * std::sin(angle), 500 + r * std::cos(angle));
        }
        for (int h = 0; h < 2; ++h) {
            const double hx = 380 + h * 150 + rng.generateDouble() * 40, hy = 420 + rng.generateDouble() * 80;
            const double s = 30 + rng.generateDouble() * 50;
            p.holes.push_back({{hx, hy}, {hx + s, hy}, {hx + s, hy + s}, {hx, hy + s}});
        }
        // Lines through a point of the square, both ends far outside, as the generated lines are.
        const double cx = 250 + rng.generateDouble() * 500, cy = 250 + rng.generateDouble() * 500;
        const double a = rng.generateDouble() * 2 * M_PI;
        p.x1 = cx - 1500 * std::sin(a);
        p.y1 = cy - 1500 * std::cos(a);
        p.x2 = cx + 1500 * std::sin(a);
        p.y2 = cy + 1500 * std::cos(a);
        polys.push_back(p);
    }
    QByteArray input;
    auto ring = [](const std::vector<std::pair<double, double>>& r) {
        QStringList c;
        for (const auto& v : r)
            c << QString::asprintf("%.17g %.17g", v.first, v.second);
        return c.join(QLatin1Char(','));
    };
    for (const Poly& p : polys) {
        input += ring(p.outer).toLatin1() + ';' + ring(p.holes[0]).toLatin1() + ';' + ring(p.holes[1]).toLatin1() + ';' +
                 QString::asprintf("%.17g %.17g,%.17g %.17g", p.x1, p.y1, p.x2, p.y2).toLatin1() + '\n';
    }
    const char* script = "import sys\n"
                         "from shapely.geometry import Polygon, LineString\n"
                         "def pts(t): return [tuple(map(float,p.split())) for p in t.split(',')]\n"
                         "for line in sys.stdin:\n"
                         "    r=line.strip().split(';')\n"
                         "    g=Polygon(pts(r[0]),[pts(r[1]),pts(r[2])]).intersection(LineString(pts(r[3])))\n"
                         "    parts=[] if g.is_empty else (list(g.geoms) if hasattr(g,'geoms') else [g])\n"
                         "    segs=[]\n"
                         "    for q in parts:\n"
                         "        if q.geom_type!='LineString': continue\n"
                         "        a,b=q.coords[0],q.coords[-1]\n"
                         "        segs.append(tuple(sorted([a,b])))\n"
                         "    segs.sort()\n"
                         "    print(';'.join('%.9f %.9f %.9f %.9f'%(a[0],a[1],b[0],b[1]) for a,b in segs))\n";
    int code = -1;
    const QStringList out =
        QString::fromLatin1(canvastest::RunShapely(QString::fromLatin1(script), input, &code)).split(QLatin1Char('\n'));
    ASSERT_EQ(code, 0);
    ASSERT_GE(out.size(), static_cast<qsizetype>(polys.size()));
    int pieces = 0;
    for (size_t i = 0; i < polys.size(); ++i) {
        const Poly& p = polys[i];
        std::vector<std::unique_ptr<CArea>> areas;
        areas.push_back(std::make_unique<CArea>());
        for (const auto& v : p.outer)
            areas.back()->AddVertex(v.first, v.second);
        for (const auto& h : p.holes) {
            areas.push_back(std::make_unique<CArea>());
            for (const auto& v : h)
                areas.back()->AddVertex(v.first, v.second);
        }
        const auto got = CSectionGenerator::ClipLine({areas[0].get(), areas[1].get(), areas[2].get()}, p.x1, p.y1, p.x2, p.y2);
        const QStringList want = out[static_cast<qsizetype>(i)].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        ASSERT_EQ(static_cast<qsizetype>(got.size()), want.size()) << i;
        // Both lists run by ascending x of the piece's first end.
        for (size_t k = 0; k < got.size(); ++k) {
            const QStringList w = want[static_cast<qsizetype>(k)].split(QLatin1Char(' '));
            EXPECT_NEAR(got[k].first.x, w[0].toDouble(), 1e-6) << i << " " << k;
            EXPECT_NEAR(got[k].first.y, w[1].toDouble(), 1e-6) << i << " " << k;
            EXPECT_NEAR(got[k].second.x, w[2].toDouble(), 1e-6) << i << " " << k;
            EXPECT_NEAR(got[k].second.y, w[3].toDouble(), 1e-6) << i << " " << k;
        }
        pieces += static_cast<int>(got.size());
    }
    EXPECT_GT(pieces, 45) << "the holes should cut some of the lines";
}

TEST(SectionGenerator, ImportedSectionsClipAndNumberAfterClashes)
{
    // Two polylines of the layer "XS": a flat one of two segments (the second a copy of the first
    // reversed) and one with heights; a line of another layer is left alone.
    CShapes shapes;
    auto add = [&shapes](const char* layer, std::initializer_list<CShapeVertex> vertices) {
        auto* line = new CShapePolyline();
        for (const CShapeVertex& v : vertices)
            line->AddVertex(new CShapeVertex(v));
        auto* attributes = new CShapeAttributes();
        attributes->AddPair(QStringLiteral("LAYER"), QString::fromLatin1(layer));
        line->SetAttributes(attributes);
        shapes.Add(line);
    };
    add("XS", {{-50, 10, 0}, {150, 10, 0}, {-50, 10, 0}});
    add("XS", {{20, -50, 0}, {20, 0, -3}, {20, 150, -9999}});
    add("OTHER", {{0, 0, 0}, {1, 1, 0}});
    auto box = MakeArea({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    CSections collected;
    EXPECT_EQ(CSectionGenerator::ConvertLayer(&shapes, QStringLiteral("XS"), box.get(), &collected), 2);
    ASSERT_EQ(collected.GetCount(), 2);
    const CSection* flat = collected.GetAt(0);
    EXPECT_DOUBLE_EQ(flat->GetVertex(0)->x, 0.0);
    EXPECT_DOUBLE_EQ(flat->GetVertex(1)->x, 100.0);
    const CSection* profiled = collected.GetAt(1);
    EXPECT_DOUBLE_EQ(profiled->GetVertex(0)->y, 0.0);
    EXPECT_DOUBLE_EQ(profiled->GetVertex(1)->y, 100.0);
    EXPECT_EQ(profiled->GetProfileCount(), 3);
    EXPECT_EQ(CSectionGenerator::ConvertLayer(&shapes, QStringLiteral("xs"), nullptr, &collected), 0);
    CShapes none;
    EXPECT_EQ(CSectionGenerator::ConvertLayer(&none, QStringLiteral("XS"), nullptr, &collected), -1);

    // Prefix "XS", start 1, two sections to number, XS0002 taken: the first free number is 3.
    CSections project;
    for (const char* name : {"XS0002", "OTHER0001", "0001"}) {
        auto* s = new CSection(0, 0, 1, 1);
        s->name = QString::fromLatin1(name);
        project.Add(s);
    }
    bool clash = false;
    EXPECT_EQ(CSectionGenerator::FirstFreeNumber(&project, QStringLiteral("XS"), 1, 2, clash), 3);
    EXPECT_TRUE(clash);
    EXPECT_EQ(CSectionGenerator::FirstFreeNumber(&project, QStringLiteral("XS"), 5, 2, clash), 5);
    EXPECT_FALSE(clash);
    EXPECT_EQ(CSectionGenerator::FirstFreeNumber(&project, QString(), 1, 1, clash), 2) << "\"0001\" read as 1";
}

TEST(SectionGenerator, LineFileEndsAgreeWithCs2cs)
{
    BV_REQUIRE_PEER("cs2cs");
    CCfg cfg;
    CCoordSys utm;
    ASSERT_EQ(cfg.LoadGrid(32631, utm), 0);
    cfg.SetMapCoordSys(utm);
    ASSERT_EQ(cfg.GetMapCoordSys().gridId, 32631);
    CSections sections;
    sections.Add(new CSection(600000.0, 5770000.0, 600123.456, 5770456.789));
    sections.Add(new CSection(412345.678, 5512345.678, 587654.321, 5987654.321));
    auto* empty = new CSection();
    empty->name = QStringLiteral("EMPTY");
    sections.Add(empty);
    const QString path = bvtest::NewTempFolder(QStringLiteral("l84")) + QStringLiteral("/lines.l84");
    QStringList skipped;
    ASSERT_EQ(CSectionGenerator::WriteLineFile(path, sections.Elements(), &cfg, &skipped), 0);
    EXPECT_EQ(skipped, QStringList{QStringLiteral("EMPTY")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 1 + 2 * 5 + 1);
    EXPECT_EQ(lines[0], "LNS 2\r");
    EXPECT_EQ(lines[1], "LIN 2\r");
    EXPECT_EQ(lines[4], "LNN 1\r");
    EXPECT_EQ(lines[5], "EOL\r");
    EXPECT_EQ(lines[9], "LNN 2\r");
    EXPECT_EQ(lines[11], "") << "nothing after the last EOL";

    QByteArray input;
    for (const CSection* s : sections.Elements())
        for (int i = 0; i < s->GetVertexCount(); ++i)
            input += QString::asprintf("%.6f %.6f\n", s->GetVertex(i)->x, s->GetVertex(i)->y).toLatin1();
    int code = -1;
    const QList<QByteArray> want = bvtest::RunProgram(QStringLiteral("cs2cs"),
                                                      {QStringLiteral("-f"), QStringLiteral("%.12f"),
                                                       QStringLiteral("EPSG:32631"), QStringLiteral("EPSG:4326")},
                                                      input, &code)
                                       .split('\n');
    ASSERT_EQ(code, 0);
    const int pts[] = {2, 3, 7, 8};
    for (int k = 0; k < 4; ++k) {
        const QList<QByteArray> got = lines[pts[k]].trimmed().split(' ');
        const QList<QByteArray> ref = want[k].simplified().split(' ');
        ASSERT_EQ(got.size(), 3);
        ASSERT_GE(ref.size(), 2);
        EXPECT_EQ(got[0], "PTS");
        EXPECT_NEAR(got[1].toDouble(), ref[0].toDouble(), 1e-8) << k;
        EXPECT_NEAR(got[2].toDouble(), ref[1].toDouble(), 1e-8) << k;
    }

    // An uncreatable file writes nothing and says so.
    EXPECT_EQ(CSectionGenerator::WriteLineFile(QStringLiteral("/nonexistent/dir/x.l84"), sections.Elements(), &cfg), -1);
}

// The sections over a 180 x 100 boundary with a 40 x 30 island, drawn on a 200 x 120 chart (one
// unit a pixel, y up): lines 10 apart from y = 10 to 110 running east (the outer two along the
// boundary's edges), the three through the island cut in two. Labels off, so the line colour shows along each section.
TEST(SectionGenerator, GeneratedSectionsOnTheChart)
{
    charttest::CContext context(false);
    auto outer = MakeArea({{10, 10}, {190, 10}, {190, 110}, {10, 110}});
    auto island = MakeArea({{80, 45}, {120, 45}, {120, 75}, {80, 75}}, "ISLAND");
    CSections sections;
    ASSERT_EQ(CSectionGenerator::Generate({outer.get(), island.get()}, 90.0, 10.0, QStringLiteral("S"), 1, &sections), 0);
    ASSERT_EQ(sections.GetCount(), 14);
    const QColor background(40, 60, 90), line(127, 127, 255);
    canvastest::CSurface s(200, 120, background);
    CBoundariesSettings boundaries;
    outer->Draw(&s.view, false, &boundaries);
    island->Draw(&s.view, false, &boundaries);
    CSectionsSettings settings;
    settings.displayTextLabels = 0;
    settings.lineWidth = 1;
    sections.Draw(&s.view, &settings);
    const QImage img = s.Finish(QStringLiteral("processing_generated_sections"));
    // World y lies on the border of image rows 119 - y and 120 - y: the 1-pixel line covers half of
    // each, so both show the even blend of the line colour and the background.
    const QColor half((line.red() + background.red()) / 2, (line.green() + background.green()) / 2,
                      (line.blue() + background.blue()) / 2);
    for (int row : {119 - 60, 120 - 60}) {
        EXPECT_TRUE(canvastest::IsColor(img, 40, row, half, 6)) << row;
        EXPECT_TRUE(canvastest::IsColor(img, 150, row, half, 6)) << row;
        EXPECT_TRUE(canvastest::IsColor(img, 100, row, background, 6)) << "the island cuts the line";
        EXPECT_TRUE(canvastest::IsColor(img, 60, row + 30, half, 6)) << "the line at y = 30";
    }
    EXPECT_TRUE(canvastest::IsColor(img, 100, 120 - 35, background, 6));
    EXPECT_TRUE(canvastest::IsColor(img, 5, 120 - 30, background, 6)) << "nothing outside the boundary";
}
