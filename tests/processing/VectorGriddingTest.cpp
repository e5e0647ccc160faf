// A matrix from a vector drawing: polylines with heights on drawing layers, written by ezdxf and
// read by our drawing reader, gridded with the vector rules; the distance limit to the clip
// polygon and the boundary heights.
#include <gtest/gtest.h>

#include <QFile>

#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "map/Layer.h"
#include "map/readers/FileDxf.h"
#include "processing/Delaunay.h"
#include "processing/Grid.h"
#include "processing/Gridding.h"
#include "processing/VectorPoints.h"
#include "project/Areas.h"
#include "support/TestSupport.h"

namespace {

double Plane(double x, double y)
{
    return 0.5 * x - 0.25 * y + 10.0;
}

// Layer "SOUTH": a 3-D polyline (0,0)-(20,0)-(20,20); layer "NORTH": a lightweight polyline with
// its elevation (0,20)-(10,10) at a height off the plane; layer "NOTES": a text only.
const char* const kWriteDrawing = R"(
import sys, ezdxf
doc = ezdxf.new()
msp = doc.modelspace()
for name in ('SOUTH', 'NORTH', 'NOTES'):
    doc.layers.add(name)
def z(x, y): return 0.5 * x - 0.25 * y + 10.0
msp.add_polyline3d([(0, 0, z(0, 0)), (20, 0, z(20, 0)), (20, 20, z(20, 20))], dxfattribs={'layer': 'SOUTH'})
msp.add_polyline3d([(0, 20, z(0, 20)), (10, 10, z(10, 10))], dxfattribs={'layer': 'NORTH'})
msp.add_text('depths in metres', dxfattribs={'layer': 'NOTES'})
doc.saveas(sys.argv[1])
)";

TEST(VectorGridding, DrawingLayersGiveTheNodeHeights)
{
    BV_REQUIRE_PEER("/usr/bin/python3");
    const QString path = bvtest::NewTempFolder() + QStringLiteral("/heights.dxf");
    int code = -1;
    bvtest::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kWriteDrawing), path},
                       {}, &code);
    if (code != 0) {
        if (bvtest::PeersRequired())
            GTEST_FAIL() << "peer python3-ezdxf is missing";
        GTEST_SKIP() << "peer python3-ezdxf is missing";
    }
    CLayer drawing;
    CFileDxf reader;
    ASSERT_EQ(reader.Load(path, &drawing), 0);
    QStringList names;
    for (const auto& entry : reader.GetLayerTable())
        names << entry.first;
    EXPECT_TRUE(names.contains(QStringLiteral("SOUTH")) && names.contains(QStringLiteral("NORTH")) &&
                names.contains(QStringLiteral("NOTES")))
        << names.join(QLatin1Char(',')).toStdString();

    CShapePolygon noClip;
    std::set<CShapeVertex> points;
    EXPECT_EQ(LoadLayerVertices(*drawing.shapes, QStringLiteral("SOUTH"), noClip, 200.0, points), 1);
    EXPECT_EQ(LoadLayerVertices(*drawing.shapes, QStringLiteral("NORTH"), noClip, 200.0, points), 1);
    EXPECT_EQ(LoadLayerVertices(*drawing.shapes, QStringLiteral("NOTES"), noClip, 200.0, points), 0);
    EXPECT_EQ(LoadLayerVertices(*drawing.shapes, QStringLiteral("south"), noClip, 200.0, points), 0);
    ASSERT_EQ(points.size(), 5u);

    std::vector<CTrTriangle> triangles;
    ASSERT_TRUE(CDelaunay().Triangulate(points, triangles));
    SGriddingSettings settings;
    settings.variant = EGriddingVariant::Vector;
    settings.spacing = 1.0;
    settings.maxTriangleSize = 200.0;
    CGridding gridding(settings);
    ASSERT_TRUE(gridding.ComputeExtent(triangles));
    uint32_t columns = 0, rows = 0;
    ASSERT_TRUE(gridding.ComputeSize(columns, rows));
    EXPECT_EQ(columns, 21u);
    EXPECT_EQ(rows, 21u);
    CGrid grid;
    ASSERT_TRUE(grid.Create(21, 21, 1));
    grid.SetCellSize(1.0);
    grid.SetExtent(gridding.minX, gridding.minY, gridding.maxX, gridding.maxY);
    ASSERT_TRUE(gridding.Fill(triangles, grid));
    // Every node of the square lies in one of its four triangles, all on one plane.
    EXPECT_EQ(grid.CountUsedCells(0), 21 * 21);
    for (int y = 0; y <= 20; y += 5)
        for (int x = 0; x <= 20; x += 3)
            EXPECT_NEAR(grid.GetValue(x, y), Plane(x, y), 1e-9) << x << "," << y;
}

TEST(VectorGridding, DistanceLimitAndBoundaryHeights)
{
    CShapes shapes;
    auto* line = new CShapePolyline;
    line->AddVertex(new CShapeVertex(0, 0, 1));
    line->AddVertex(new CShapeVertex(250 + 100, 0, 2));
    auto* attributes = new CShapeAttributes;
    attributes->AddPair(QStringLiteral("LAYER"), QStringLiteral("A"));
    line->SetAttributes(attributes);
    shapes.Add(line);
    // A boundary from x = -350 to -250: the first vertex lies 250 outside it, the second 600.
    CShapePolygon clip;
    const double ring[][2] = {{-350, -50}, {-250, -50}, {-250, 50}, {-350, 50}};
    for (const auto& v : ring)
        clip.AddVertexToRing(new CShapeVertex(v[0], v[1]), 0);
    std::set<CShapeVertex> points;
    EXPECT_EQ(LoadLayerVertices(shapes, QStringLiteral("A"), clip, 200.0, points), 1);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(LoadLayerVertices(shapes, QStringLiteral("A"), clip, 250.0, points), 1);
    EXPECT_EQ(points.size(), 1u);
    CShapePolygon none;
    EXPECT_EQ(LoadLayerVertices(shapes, QStringLiteral("A"), none, 200.0, points), 1);
    EXPECT_EQ(points.size(), 2u);

    // Boundary heights: a shoreline and a boundary with values give theirs (void heights left
    // out); a plain boundary gives none.
    CAreas areas;
    const struct {
        const char* name;
        bool shoreline;
        bool values;
    } kinds[] = {{"COAST", true, false}, {"SURVEYED", false, true}, {"PLAIN", false, false}};
    double x = 1000;
    for (const auto& k : kinds) {
        auto* area = new CArea;
        area->name = QString::fromLatin1(k.name);
        area->isShoreLine = k.shoreline;
        area->hasValues = k.values;
        area->AppendVertex(new CShapeVertex(x, 0, 3));
        area->AppendVertex(new CShapeVertex(x + 1, 0, -9999));
        area->AppendVertex(new CShapeVertex(x + 2, 0, 4));
        areas.Add(area);
        x += 100;
    }
    std::set<CShapeVertex> heights;
    CollectShorelinePoints(areas, QStringLiteral("COAST;SURVEYED;PLAIN;UNKNOWN;"), heights);
    EXPECT_EQ(heights.size(), 4u);
}

} // namespace
