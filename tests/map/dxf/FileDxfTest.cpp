// The drawing reader: entity rules, colours and text codes on small drawings written here, whole
// drawings written with ezdxf compared with GDAL's reading (ogrinfo), broken files, and a picture
// of every entity kind on the chart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "CanvasTestSupport.h"
#include "ChartTestSupport.h"
#include "canvas/Shape.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolyline.h"
#include "canvas/ShapeText.h"
#include "canvas/Shapes.h"
#include "map/Layer.h"
#include "map/Layers.h"
#include "map/readers/FileDxf.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

using canvastest::CSurface;
using bvtest::CLogCapture;

constexpr double kPi = 3.14159265358979323846;

// A drawing from its lines (group codes and values alternating).
QString WriteDrawing(const QString& name, const QStringList& lines, const QByteArray& lineEnd = "\n")
{
    const QString path = bvtest::NewTempFolder() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& l : lines)
        f.write(l.toUtf8() + lineEnd);
    return path;
}

// An ENTITIES section (and optional sections before it) around the entity lines.
QStringList Drawing(const QStringList& entities, const QStringList& before = {})
{
    QStringList all = before;
    all << "0" << "SECTION" << "2" << "ENTITIES";
    all << entities;
    all << "0" << "ENDSEC" << "0" << "EOF";
    return all;
}

QStringList LayerTable(const QStringList& records)
{
    QStringList t{"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER", "70", "3"};
    t << records;
    t << "0" << "ENDTAB" << "0" << "ENDSEC";
    return t;
}

QStringList Blocks(const QStringList& blocks)
{
    QStringList t{"0", "SECTION", "2", "BLOCKS"};
    t << blocks;
    t << "0" << "ENDSEC";
    return t;
}

struct CRead {
    CLayer layer;
    CFileDxf reader;
    int result = -1;
    CShape* At(unsigned i) const { return layer.shapes->GetAt(i); }
    std::size_t Count() const { return layer.shapes->GetCount(); }
};

std::unique_ptr<CRead> Read(const QStringList& lines)
{
    auto r = std::make_unique<CRead>();
    r->result = r->reader.Load(WriteDrawing(QStringLiteral("t.dxf"), lines), &r->layer);
    return r;
}

QString Attribute(CShape* shape, const char* name)
{
    CShapeAttribute* a = shape && shape->GetAttributes() ? shape->GetAttributes()->Find(QString::fromLatin1(name)) : nullptr;
    return a ? a->value : QStringLiteral("<none>");
}

// The value of the last pair of that name (insert copies carry their block entity's layer first).
QString LastAttribute(CShape* shape, const char* name)
{
    QString value;
    CShapeAttributes* list = shape ? shape->GetAttributes() : nullptr;
    for (CShapeAttribute* a = list ? list->GetFirst() : nullptr; a; a = list->GetNext())
        if (a->name == QLatin1String(name))
            value = a->value;
    return value;
}

std::vector<CShapeVertex*> Points(CShape* shape)
{
    std::vector<CShapeVertex*> v;
    shape->CollectVertices(v);
    return v;
}

uint32_t LineColor(CShape* shape)
{
    return shape && shape->GetStyle() ? shape->GetStyle()->lineColor : 0xFFFFFFFFu;
}

QString TextOf(CShape* shape)
{
    return shape && shape->GetType() == CShape::TypeText ? static_cast<CShapeText*>(shape)->GetText() : QString();
}

} // namespace

// The palette entries the drawing colours are defined by: the named colours, index 7 black, the
// first hue family and the greys at the end.
TEST(FileDxf, PaletteHoldsTheColourIndexEntries)
{
    const struct {
        int index;
        int r, g, b;
    } cases[] = {
        {0, 0, 0, 0},       {1, 255, 0, 0},     {2, 255, 255, 0},   {3, 0, 255, 0},     {4, 0, 255, 255},
        {5, 0, 0, 255},     {6, 255, 0, 255},   {7, 0, 0, 0},       {8, 65, 65, 65},    {9, 128, 128, 128},
        {10, 255, 0, 0},    {11, 255, 170, 170}, {12, 189, 0, 0},   {13, 189, 126, 126}, {14, 129, 0, 0},
        {15, 129, 86, 86},  {16, 104, 0, 0},    {17, 104, 69, 69},  {18, 79, 0, 0},     {19, 79, 53, 53},
        {20, 255, 63, 0},   {250, 51, 51, 51},  {251, 80, 80, 80},  {252, 105, 105, 105}, {253, 130, 130, 130},
        {254, 190, 190, 190}, {255, 255, 255, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileDxf::PaletteColor(c.index), static_cast<uint32_t>(c.r | c.g << 8 | c.b << 16)) << c.index;
    EXPECT_EQ(CFileDxf::PaletteColor(-1), 0u);
    EXPECT_EQ(CFileDxf::PaletteColor(256), 0u);
    // 24 hue families of ten, 15 degrees apart: a turn of 120 degrees (eight families) rotates
    // the channels of every entry.
    for (int f = 0; f < 16; ++f) {
        for (int k = 0; k < 10; ++k) {
            const uint32_t a = CFileDxf::PaletteColor(10 + f * 10 + k);
            const uint32_t b = CFileDxf::PaletteColor(10 + (f + 8) * 10 + k);
            const uint32_t ra = a & 0xFF, ga = (a >> 8) & 0xFF, ba = a >> 16;
            EXPECT_EQ(b, ba | ra << 8 | ga << 16) << "family " << f << " entry " << k;
        }
    }
}

TEST(FileDxf, NearestColorIndexComparesLowByteWithRed)
{
    const struct {
        uint32_t color;
        int index;
    } cases[] = {
        {0x0000FF, 1},     // low byte 255: red, the first exact match
        {0xFF0000, 5},     // high byte: blue
        {0x000000, 0},     // black: index 0 before 7
        {0xFFFFFF, 255},
        {0x808080, 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileDxf::NearestColorIndex(c.color), c.index) << std::hex << c.color;
    // The nearest of all entries by squared distance, checked by brute force for a spread of colours.
    for (uint32_t color : {0x123456u, 0xA0B0C0u, 0x00FF80u, 0x7F7F00u}) {
        const int found = CFileDxf::NearestColorIndex(color);
        auto distance = [&](int i) {
            const uint32_t p = CFileDxf::PaletteColor(i);
            long d = 0;
            for (int s = 0; s < 24; s += 8) {
                const long diff = static_cast<long>((color >> s) & 0xFF) - static_cast<long>((p >> s) & 0xFF);
                d += diff * diff;
            }
            return d;
        };
        for (int i = 0; i < 256; ++i)
            EXPECT_TRUE(distance(found) < distance(i) || (distance(found) == distance(i) && found <= i)) << i;
    }
}

// Bulges: a half circle below the chord for +1, above for -1, and the arc's points on the circle.
TEST(FileDxf, BulgedPolylineSegmentsBecomeArcs)
{
    for (const double bulge : {1.0, -1.0}) {
        auto r = Read(Drawing({"0", "LWPOLYLINE", "8", "L", "90", "2", "10", "0", "20", "0", "42",
                               QString::number(bulge), "10", "2", "20", "0"}));
        ASSERT_EQ(r->result, 0);
        ASSERT_EQ(r->Count(), 1u);
        const auto v = Points(r->At(0));
        ASSERT_GE(v.size(), 181u);
        EXPECT_NEAR(v.front()->x, 0.0, 1e-9);
        EXPECT_NEAR(v.back()->x, 2.0, 1e-9);
        bool through = false;
        for (CShapeVertex* p : v) {
            EXPECT_NEAR(std::hypot(p->x - 1.0, p->y), 1.0, 1e-9);
            EXPECT_LE(p->y * bulge, 1e-9) << "bulge " << bulge << " goes to the wrong side";
            through |= std::fabs(p->x - 1.0) < 1e-9 && std::fabs(p->y + bulge) < 1e-9;
        }
        EXPECT_TRUE(through) << "bulge " << bulge;
    }
}

// A bulge on the last vertex of an open polyline has no segment; the vertex still ends the line.
TEST(FileDxf, BulgeOnTheLastVertexKeepsTheLastSegment)
{
    auto r = Read(Drawing({"0", "LWPOLYLINE", "8", "L", "10", "0", "20", "0", "10", "1", "20", "0", "10", "2",
                           "20", "0", "42", "0.5"}));
    ASSERT_EQ(r->Count(), 1u);
    const auto v = Points(r->At(0));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2]->x, 2.0);
}

TEST(FileDxf, ClosedPolylinesRepeatTheirFirstVertex)
{
    auto r = Read(Drawing({"0", "LWPOLYLINE", "8", "L", "70", "1", "10", "0", "20", "0", "10", "4", "20", "0",
                           "10", "4", "20", "3",
                           // Closed 3-D polyline (flags 9) with a spline frame point that is left out.
                           "0", "POLYLINE", "8", "L", "66", "1", "70", "9", "0", "VERTEX", "8", "L", "10", "1", "20",
                           "2", "30", "3", "70", "32", "0", "VERTEX", "8", "L", "10", "9", "20", "9", "30", "9", "70",
                           "16", "0", "VERTEX", "8", "L", "10", "4", "20", "5", "30", "6", "70", "32", "0", "VERTEX",
                           "8", "L", "10", "7", "20", "8", "30", "9", "70", "32", "0", "SEQEND"}));
    ASSERT_EQ(r->result, 0);
    ASSERT_EQ(r->Count(), 2u);
    const auto a = Points(r->At(0));
    ASSERT_EQ(a.size(), 4u);
    EXPECT_TRUE(a[3]->x == a[0]->x && a[3]->y == a[0]->y);
    const auto b = Points(r->At(1));
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0]->z, 3.0);
    EXPECT_EQ(b[1]->x, 4.0);
    EXPECT_TRUE(b[3]->x == 1.0 && b[3]->y == 2.0 && b[3]->z == 3.0);
    EXPECT_EQ(Attribute(r->At(1), "ENTITY"), QStringLiteral("POLYLINE"));
    EXPECT_EQ(r->At(1)->GetStyle()->lineWidth, 1.0f);
}

// An arc from 350 to 10 degrees runs counter-clockwise through 0: 20 degrees in 180 steps, then
// the end point.
TEST(FileDxf, ArcAcrossZeroDegrees)
{
    auto r = Read(Drawing({"0", "ARC", "8", "L", "10", "5", "20", "5", "30", "0", "40", "2", "50", "350", "51", "10"}));
    ASSERT_EQ(r->Count(), 1u);
    EXPECT_EQ(Attribute(r->At(0), "TYPE"), QStringLiteral("ARC"));
    const auto v = Points(r->At(0));
    ASSERT_TRUE(v.size() == 181u || v.size() == 182u) << v.size();
    double previous = -20.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        double a = std::atan2(v[i]->y - 5.0, v[i]->x - 5.0) * 180.0 / kPi;
        EXPECT_NEAR(std::hypot(v[i]->x - 5.0, v[i]->y - 5.0), 2.0, 1e-9);
        EXPECT_GE(a, previous - 1e-9) << i;
        previous = a;
        if (i + 1 < 181) {
            EXPECT_NEAR(a, -10.0 + 20.0 * static_cast<double>(i) / 180.0, 1e-6) << i;
        }
    }
    EXPECT_NEAR(std::atan2(v.back()->y - 5.0, v.back()->x - 5.0) * 180.0 / kPi, 10.0, 1e-9);
}

// Huge angles cannot hold the reader in a loop whose step no longer moves the angle.
TEST(FileDxf, ArcWithHugeAnglesStaysBounded)
{
    auto r = Read(Drawing({"0", "ARC", "8", "L", "10", "0", "20", "0", "40", "1", "50", "1e300", "51", "1e300"}));
    ASSERT_EQ(r->result, 0);
    ASSERT_EQ(r->Count(), 1u);
    EXPECT_LE(Points(r->At(0)).size(), 182u);
}

TEST(FileDxf, TextAngles)
{
    const struct {
        QStringList groups;
        double angle;
    } cases[] = {
        {{"50", "0"}, 360.0},
        {{"50", "30"}, 330.0},
        {{"50", "360", "11", "10", "21", "10"}, -45.0},
        {{"11", "10", "21", "10"}, -45.0},
        {{}, 0.0},
    };
    for (const auto& c : cases) {
        QStringList e{"0", "TEXT", "8", "T", "10", "1", "20", "2", "40", "2.5", "1", "abc"};
        e << c.groups;
        auto r = Read(Drawing(e));
        ASSERT_EQ(r->Count(), 1u) << c.groups.join(' ').toStdString();
        auto* t = static_cast<CShapeText*>(r->At(0));
        EXPECT_NEAR(t->GetAngle(), c.angle, 1e-9) << c.groups.join(' ').toStdString();
        EXPECT_EQ(t->GetHeight(), 2.5);
        EXPECT_EQ(t->GetVertex(0)->x, 1.0);
        EXPECT_EQ(t->GetVertex(0)->y, 2.0);
    }
}

TEST(FileDxf, TextCodesAreCleaned)
{
    const struct {
        const char* kind;
        QStringList pieces;   // group 3 pieces then group 1
        QString text;
    } cases[] = {
        {"MTEXT", {"{\\fArial|b1|i0|c0|p34;Depth}\\P5 m %%p0.1"}, QStringLiteral(u"Depth\n5 m \u00B10.1")},
        {"MTEXT", {"{\\fArial|b1|i0|c0|p34;De", "pth}\\P5 m %%p0.1"}, QStringLiteral(u"Depth\n5 m \u00B10.1")},
        {"TEXT", {"%%c12 %%D %%P1 %%C %%d %%p"}, QStringLiteral(u"\u230012 \u00B0 \u00B11 \u2300 \u00B0 \u00B1")},
        {"MTEXT", {"\\A1;\\H2.5x;big\\Lunder\\l \\pi1.5;x\\U+00B0C"}, QStringLiteral(u"bigunder x\u00B0C")},
        {"MTEXT", {"a\\Pb^Ic"}, QStringLiteral("a\nb\tc")},
        {"TEXT", {"a^Ib"}, QStringLiteral("a^Ib")},   // no backslash: carets stay
        // A font code ends at its own semicolon: the text after it up to a later code stays.
        {"MTEXT", {"\\fArial;Hello \\H2.5;World"}, QStringLiteral("Hello World")},
        {"MTEXT", {"\\U+0024 costs"}, QStringLiteral("$ costs")},
    };
    for (const auto& c : cases) {
        QStringList e{"0", QString::fromLatin1(c.kind), "8", "T", "10", "0", "20", "0"};
        for (int i = 0; i + 1 < c.pieces.size(); ++i)
            e << "3" << c.pieces[i];
        e << "1" << c.pieces.last();
        auto r = Read(Drawing(e));
        ASSERT_EQ(r->Count(), 1u);
        EXPECT_EQ(TextOf(r->At(0)), c.text) << c.pieces.join('|').toStdString();
        EXPECT_EQ(Attribute(r->At(0), "ENTITY"), QString::fromLatin1(c.kind));
    }
}

// Colour codes in texts win over group 62; entities without 62 take their layer's colour.
TEST(FileDxf, ColoursByEntityLayerAndTextCode)
{
    auto r = Read(Drawing({"0", "MTEXT", "8", "Blue", "62", "3", "10", "0", "20", "0", "1", "\\C1;red", "0",
                           "MTEXT", "8", "Blue", "62", "3", "10", "0", "20", "0", "1", "\\c255;red too", "0", "CIRCLE",
                           "8", "Blue", "10", "0", "20", "0", "40", "1", "0", "LINE", "8", "Blue", "62", "2", "10", "0",
                           "20", "0", "11", "1", "21", "1", "0", "LINE", "8", "Unknown", "10", "0", "20", "0", "11", "1",
                           "21", "1", "0", "LINE", "8", "Blue", "62", "300", "10", "0", "20", "0", "11", "1", "21", "1"},
                          LayerTable({"0", "LAYER", "2", "Blue", "62", "5", "70", "0"})));
    ASSERT_EQ(r->Count(), 6u);
    EXPECT_EQ(LineColor(r->At(0)), 0x0000FFu);
    EXPECT_EQ(TextOf(r->At(0)), QStringLiteral("red"));
    EXPECT_EQ(LineColor(r->At(1)), 0x0000FFu);
    EXPECT_EQ(TextOf(r->At(1)), QStringLiteral("red too"));
    EXPECT_EQ(LineColor(r->At(2)), 0xFF0000u);       // blue by layer
    EXPECT_EQ(r->At(2)->GetStyle()->fillColor, 0xFF0000u);
    EXPECT_EQ(Attribute(r->At(2), "TYPE"), QStringLiteral("CIRLCE"));
    EXPECT_EQ(Points(r->At(2)).size(), 61u);
    EXPECT_EQ(LineColor(r->At(3)), 0x00FFFFu);       // yellow
    EXPECT_EQ(LineColor(r->At(4)), 0u);              // a layer not in the table: black
    EXPECT_EQ(LineColor(r->At(5)), 0u);              // no palette entry: black
}

// Frozen layers and layers switched off (negative colour) hide their entities, INSERTs included.
TEST(FileDxf, HiddenLayersLoadNothing)
{
    auto r = Read(Drawing({"0", "LINE", "8", "Frozen", "10", "0", "20", "0", "11", "1", "21", "1", "0", "INSERT", "8",
                           "Off", "2", "B", "10", "5", "20", "5", "0", "CIRCLE", "8", "Frozen", "10", "0", "20", "0", "40",
                           "1", "0", "INSERT", "8", "Shown", "2", "B", "10", "5", "20", "5", "0", "POINT", "8", "Shown",
                           "67", "1", "10", "0", "20", "0"},
                          LayerTable({"0", "LAYER", "2", "Frozen", "62", "1", "70", "1", "0", "LAYER", "2", "Off", "62",
                                      "-5", "70", "0", "0", "LAYER", "2", "Shown", "62", "3", "70", "0"})
                              + Blocks({"0", "BLOCK", "2", "B", "8", "0", "10", "0", "20", "0", "0", "POINT", "8", "0",
                                        "10", "1", "20", "1", "0", "ENDBLK"})));
    ASSERT_EQ(r->result, 0);
    ASSERT_EQ(r->Count(), 1u);   // the insert on the shown layer; the paper-space point is left out
    EXPECT_EQ(Points(r->At(0))[0]->x, 6.0);
    const auto& table = r->reader.GetLayerTable();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at(QStringLiteral("Frozen"))->frozen, 1);
    EXPECT_EQ(table.at(QStringLiteral("Off"))->off, 1);
    EXPECT_EQ(table.at(QStringLiteral("Off"))->colorNumber, -5);
    std::unique_ptr<CFileDxfLayer> copy(table.at(QStringLiteral("Shown"))->Clone());
    EXPECT_EQ(copy->name, QStringLiteral("Shown"));
    EXPECT_EQ(copy->colorNumber, 3);
}

// Without layer records every layer an entity uses is listed, with the first entity's colour.
TEST(FileDxf, LayersComeFromEntitiesWithoutALayerTable)
{
    auto r = Read(Drawing({"0", "LINE", "8", "A", "62", "3", "10", "0", "20", "0", "11", "1", "21", "1", "0", "LINE",
                           "8", "A", "62", "4", "10", "0", "20", "0", "11", "1", "21", "1", "0", "POINT", "8", "B", "10",
                           "0", "20", "0"}));
    ASSERT_EQ(r->Count(), 3u);
    const auto& table = r->reader.GetLayerTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(QStringLiteral("A"))->colorNumber, 3);
    EXPECT_EQ(table.at(QStringLiteral("B"))->colorNumber, 256);
    EXPECT_EQ(table.begin()->first, QStringLiteral("A"));
}

// Shape ids and attribute pairs: the kind, the layer and the handle.
TEST(FileDxf, ShapesCarryKindLayerAndHandle)
{
    auto r = Read(Drawing({"0", "LINE", "5", "2F", "8", "Edge", "10", "0", "20", "0", "11", "1", "21", "1", "0",
                           "ATTDEF", "5", "XYZ", "8", "Edge", "10", "0", "20", "0", "1", "v", "0", "ELLIPSE", "5",
                           "7fffffff", "8", "Edge", "10", "0", "20", "0", "11", "4", "21", "0", "40", "0.5", "41", "0",
                           "42", "6.283185307179586", "0", "SOLID", "5", "10", "8", "Edge", "10", "0", "20", "0", "11",
                           "1", "21", "0", "12", "0", "22", "1", "13", "1", "23", "1", "0", "3DFACE", "8", "Edge", "10",
                           "0", "20", "0", "11", "1", "21", "0", "12", "1", "22", "1", "13", "0", "23", "1"}));
    ASSERT_EQ(r->Count(), 5u);
    const struct {
        const char* name;
        const char* value;
        int32_t id;
    } expected[] = {{"ENTITY", "LINE", 0x2F}, {"ENTITY", "ATTRIB", 0}, {"TYPE", "ELLIPSE", 0x7fffffff},
                    {"ENTITY", "SOLID", 0x10}, {"ENTITY", "3DFACE", 0}};
    for (unsigned i = 0; i < 5; ++i) {
        CShape* s = r->At(i);
        EXPECT_EQ(Attribute(s, expected[i].name), QString::fromLatin1(expected[i].value)) << i;
        EXPECT_EQ(Attribute(s, "LAYER"), QStringLiteral("Edge")) << i;
        EXPECT_EQ(s->GetId(), expected[i].id) << i;
        ASSERT_EQ(s->GetAttributes()->GetCount(), 3u);
        EXPECT_EQ(s->GetAttributes()->GetFirst()->name, QString::fromLatin1(expected[i].name));
    }
    EXPECT_EQ(Attribute(r->At(0), "HANDLE"), QStringLiteral("2F"));
    // The ellipse: 61 points, a = 4, b = 2.
    const auto e = Points(r->At(2));
    ASSERT_EQ(e.size(), 61u);
    EXPECT_NEAR(e[0]->x, 4.0, 1e-9);
    EXPECT_NEAR(e[15]->y, 2.0, 1e-9);
    // The solid: one ring round its outline, corners 1, 2, 4, 3 (the third and fourth corners
    // of a solid are across from each other); the face closed by a copy of its first corner.
    ASSERT_EQ(r->At(3)->GetType(), CShape::TypePolygon);
    const auto ring = Points(r->At(3));
    ASSERT_EQ(ring.size(), 4u);
    const double outline[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ring[i]->x == outline[i][0] && ring[i]->y == outline[i][1]) << i;
    EXPECT_EQ(Points(r->At(4)).size(), 5u);
}

// Section names are matched as parts of the line, entity names whole.
TEST(FileDxf, SectionNamesMatchAsSubstringsEntityNamesWhole)
{
    auto r = Read({"0", "SECTION", "2", "MY_ENTITIES", "0", "LINE ", "8", "L", "10", "0", "20", "0", "11", "1", "21",
                   "1", "0", "LINE", "8", "L", "10", "0", "20", "0", "11", "1", "21", "1", "0", "ENDSEC", "0", "EOF"});
    ASSERT_EQ(r->result, 0);
    EXPECT_EQ(r->Count(), 1u);
}

// Blocks: a paper-space block is not kept, the first of two blocks of one name is used, and the
// base point is the block's origin.
TEST(FileDxf, BlocksAndInserts)
{
    auto r = Read(Drawing({"0", "INSERT", "5", "A0", "8", "Sym", "2", "Paper", "10", "0", "20", "0", "0", "INSERT", "5",
                           "A1", "8", "Sym", "2", "Twice", "10", "100", "20", "200", "41", "2", "42", "3", "50", "90",
                           "0", "INSERT", "8", "Sym", "2", "Missing", "10", "0", "20", "0"},
                          Blocks({"0", "BLOCK", "2", "Paper", "67", "1", "10", "0", "20", "0", "0", "POINT", "8", "0",
                                  "10", "1", "20", "1", "0", "ENDBLK", "0", "BLOCK", "2", "Twice", "10", "1", "20", "1",
                                  "0", "LINE", "8", "0", "62", "1", "10", "1", "20", "1", "11", "2", "21", "1", "0",
                                  "ENDBLK", "0", "BLOCK", "2", "Twice", "0", "POINT", "8", "0", "10", "50", "20", "50",
                                  "0", "ENDBLK"})));
    ASSERT_EQ(r->result, 0);
    ASSERT_EQ(r->Count(), 1u);
    CShape* s = r->At(0);
    const auto v = Points(s);
    ASSERT_EQ(v.size(), 2u);
    // (1,1)-(2,1) less the base point: (0,0)-(1,0); scaled (2,3): (0,0)-(2,0); turned 90: (0,0)-(0,2).
    EXPECT_NEAR(v[0]->x, 100.0, 1e-9);
    EXPECT_NEAR(v[0]->y, 200.0, 1e-9);
    EXPECT_NEAR(v[1]->x, 100.0, 1e-9);
    EXPECT_NEAR(v[1]->y, 202.0, 1e-9);
    EXPECT_EQ(s->GetId(), 0xA1);
    EXPECT_EQ(LineColor(s), 0x0000FFu);
    EXPECT_EQ(Attribute(s, "LAYER"), QStringLiteral("0"));
    EXPECT_EQ(LastAttribute(s, "LAYER"), QStringLiteral("Sym"));
    EXPECT_EQ(LastAttribute(s, "HANDLE"), QStringLiteral("A1"));
    EXPECT_EQ(r->reader.GetBlockTable().size(), 1u);
}

// Blocks inserted into blocks many times over cannot fill the memory from a small file.
TEST(FileDxf, NestedInsertsAreBounded)
{
    QStringList blocks{"0", "BLOCK", "2", "B0", "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "1", "21", "1", "0",
                       "ENDBLK"};
    for (int level = 1; level <= 5; ++level) {
        blocks << "0" << "BLOCK" << "2" << QStringLiteral("B%1").arg(level);
        for (int k = 0; k < 10; ++k)
            blocks << "0" << "INSERT" << "8" << "0" << "2" << QStringLiteral("B%1").arg(level - 1) << "10"
                   << QString::number(k) << "20" << "0";
        blocks << "0" << "ENDBLK";
    }
    const QStringList lines = Drawing({"0", "INSERT", "8", "0", "2", "B3", "10", "0", "20", "0"}, Blocks(blocks));
    {
        CLogCapture log;
        auto r = Read(lines);   // blocks up to B5 hold 10^5 lines: within the default limit
        EXPECT_EQ(r->result, 0);
        EXPECT_EQ(r->Count(), 1000u);
    }
    CLogCapture log;
    CLayer layer;
    CFileDxf reader;
    reader.SetCopyLimit(10000);
    EXPECT_EQ(reader.Load(WriteDrawing(QStringLiteral("nested.dxf"), lines), &layer), -1);
    EXPECT_EQ(layer.shapes->GetCount(), 0u);
    EXPECT_TRUE(log.Contains(QStringLiteral("block insertions ask for more points"))) << log.Entries().join('\n').toStdString();
}

// A broken pair stops the read: the message names the line and the layer keeps what it had.
TEST(FileDxf, MalformedPairsStopTheReadAndKeepNothing)
{
    const QStringList good{"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "L", "10", "0", "20", "0", "11", "1",
                           "21", "1"};
    const struct {
        QStringList tail;
        int line;
        const char* reason;
    } cases[] = {
        {{"0", "POINT", "8", "L", "1O", "5"}, 21, "holds no group code"},          // a letter O in the code
        {{"0", "POINT", "8", "L", "10 5", "5"}, 21, "holds no group code"},
        {{"0", "POINT", "8", "", "", "5"}, 21, "holds no group code"},             // a value line lost
        {{"0", "POINT", "8", "L", "10"}, 21, "the file ends after this group code"},
        {{"0"}, 17, "the file ends after this group code"},
        // A coordinate, size or angle that is no whole number: never a point at 0.
        {{"0", "POINT", "8", "L", "10", "abc", "20", "5"}, 22, "the value of group code 10 is no number"},
        {{"0", "POINT", "8", "L", "10", "5", "20", "12.5abc"}, 24, "the value of group code 20 is no number"},
        {{"0", "POINT", "8", "L", "10", "", "20", "5"}, 22, "the value of group code 10 is no number"},
        {{"0", "CIRCLE", "8", "L", "10", "1", "20", "1", "40", "nan"}, 26, "the value of group code 40 is no number"},
        {{"0", "LWPOLYLINE", "8", "L", "10", "1", "20", "1", "10", "1e999", "20", "2"}, 26,
         "the value of group code 10 is no number"},
    };
    for (const auto& c : cases) {
        CLogCapture log;
        CLayer layer;
        layer.shapes->Add(new CShapePolyline());
        CFileDxf reader;
        EXPECT_EQ(reader.Load(WriteDrawing(QStringLiteral("broken.dxf"), good + c.tail), &layer), -1);
        EXPECT_EQ(layer.shapes->GetCount(), 1u);
        const QString expected = QStringLiteral("%1 (line %2)").arg(QString::fromLatin1(c.reason)).arg(c.line);
        EXPECT_TRUE(log.Contains(expected)) << expected.toStdString() << "\n" << log.Entries().join('\n').toStdString();
        EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("[DXF] Failed to read AutoCAD DXF file")));
    }
}

// Numbers with blanks around them and a plus sign are read whole.
TEST(FileDxf, NumbersWithBlanksAndSignsAreRead)
{
    auto r = Read(Drawing({"0", "POINT", "8", "P", "10", "  12.5  ", "20", "+1e2", "30", "-0.25"}));
    ASSERT_EQ(r->result, 0);
    ASSERT_EQ(r->Count(), 1u);
    const auto points = Points(r->At(0));
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->x, 12.5);
    EXPECT_EQ(points[0]->y, 100.0);
}

// Lines of any length, CR LF ends, a byte-order mark, blank lines after the end, no EOF record.
TEST(FileDxf, LinesOfAnyLengthAndCommonFileShapes)
{
    const QString longText(300000, QLatin1Char('x'));
    const QString longLayer = QStringLiteral("L") + QString(100000, QLatin1Char('y'));
    const QStringList entities{"0", "TEXT", "8", longLayer, "10", "1", "20", "2", "1", longText, "999",
                               QString(70000, QLatin1Char('c')), "0", "POINT", "8", "P", "10", "3", "20", "4"};
    QStringList lines = Drawing(entities);
    lines[0] = QStringLiteral("\xEF\xBB\xBF") + QStringLiteral("0");
    {
        CLayer layer;
        CFileDxf reader;
        QStringList withBom = lines;
        withBom[0] = QStringLiteral("0");
        const QString path = WriteDrawing(QStringLiteral("crlf.dxf"), withBom, "\r\n");
        // A byte-order mark before the first line.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = "\xEF\xBB\xBF" + f.readAll() + "\r\n\r\n";
        f.close();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ASSERT_EQ(reader.Load(path, &layer), 0);
        ASSERT_EQ(layer.shapes->GetCount(), 2u);
        EXPECT_EQ(TextOf(layer.shapes->GetAt(0)).size(), longText.size());
        EXPECT_EQ(Attribute(layer.shapes->GetAt(0), "LAYER"), longLayer);
        EXPECT_EQ(layer.maxX, 4.0);   // the point; the text counts one unit about its anchor
    }
    // The same without the last two records (no ENDSEC, no EOF): what is there is read.
    lines.removeLast();
    lines.removeLast();
    lines.removeLast();
    lines.removeLast();
    lines[0] = QStringLiteral("0");
    auto r = Read(lines);
    EXPECT_EQ(r->result, 0);
    EXPECT_EQ(r->Count(), 2u);
}

TEST(FileDxf, MissingOrEmptyFilesAndNullLayer)
{
    CLogCapture log;
    CLayer layer;
    CFileDxf reader;
    EXPECT_EQ(reader.Load(QStringLiteral("/nonexistent/a.dxf"), &layer), -1);
    EXPECT_EQ(reader.Load(WriteDrawing(QStringLiteral("empty.dxf"), {}), &layer), -1);
    EXPECT_TRUE(log.Contains(LOG_ERROR, QStringLiteral("[DXF] Failed to open AutoCAD DXF file. Either the file does not exist, or it is "
                                                       "empty: [/nonexistent/a.dxf].")));
    EXPECT_EQ(reader.Load(WriteDrawing(QStringLiteral("one.dxf"), Drawing({})), nullptr), -1);
}

// The log of a good read, and the layer opened through the reader table by its format code (in
// the project's own grid, so that its coordinates stay as drawn).
TEST(FileDxf, OpensThroughTheLayerReaderTable)
{
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    CLogCapture log;
    const QString path = WriteDrawing(QStringLiteral("open.dxf"),
                                      Drawing({"0", "LINE", "8", "L", "10", "-1", "20", "2", "11", "3", "21", "7"}));
    CLayer layer;
    layer.coordinateSystem.gridId = 32631;
    ASSERT_EQ(CLayers::OpenLayer(&layer, path, LAYER_VECTOR, MAP_DXF), 0);
    EXPECT_EQ(layer.kind, LAYER_VECTOR);
    EXPECT_EQ(layer.shapes->GetCount(), 1u);
    EXPECT_EQ(layer.minX, -1.0);
    EXPECT_EQ(layer.maxY, 7.0);
    const std::pair<int, QString> lines[] = {
        {LOG_SUCCESS, QStringLiteral("[DXF] Successfully opened file: [%1].").arg(path)},
        {LOG_INFO, QStringLiteral("[DXF] Processing file...")},
        {LOG_INFO, QStringLiteral("[DXF] Processing 'ENTITIES' section...")},
        {LOG_SUCCESS, QStringLiteral("[DXF] 'ENTITIES' section processed, added 1 map features to map layer.")},
        {LOG_INFO, QStringLiteral("[DXF] Detected drawing extends: [-1.000,2.000,3.000,7.000].")},
        {LOG_SUCCESS, QStringLiteral("[DXF] Successfully loaded the selected AutoCAD DXF file: [ %1]. Please see "
                                     "the 'Processing' tab for details.")
                          .arg(path)},
    };
    for (const auto& [level, line] : lines)
        EXPECT_TRUE(log.HasLine(level, line)) << level << " " << line.toStdString() << "\n" << log.Entries().join('\n').toStdString();
}

// The main window hears of the read: the progress bar is shown, the percentage grows to 100 and
// the status returns to "Ready" at the end.
TEST(FileDxf, ProgressGoesToTheMainWindow)
{
    CLogCapture log;
    QStringList entities;
    for (int i = 0; i < 500; ++i)
        entities << "0" << "POINT" << "8" << "P" << "10" << QString::number(i) << "20" << "0";
    auto r = Read(Drawing(entities));
    ASSERT_EQ(r->result, 0);
    const std::vector<CLogCapture::Notice> notices = log.Notices();
    ASSERT_GE(notices.size(), 3u);
    EXPECT_EQ(notices.front().code, unsigned(UM_PROGRESS_LINE));
    EXPECT_EQ(notices.back().code, unsigned(UM_PROGRESS_READY));
    std::intptr_t last = -1;
    int percents = 0;
    for (const auto& [code, value] : notices) {
        if (code != UM_PROGRESS_PERCENT)
            continue;
        EXPECT_GT(value, last);   // sent only when the percentage changed
        last = value;
        ++percents;
    }
    EXPECT_GT(percents, 10);
    EXPECT_EQ(last, 100);
}

// ---- Whole drawings against GDAL's reading

namespace {

struct CLayerFigures {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    std::size_t points = 0;
    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        ++points;
    }
};

// Per drawing layer: extent and number of points of GDAL's features (ogrinfo -al).
std::map<QString, CLayerFigures> PeerFigures(const QString& path)
{
    std::map<QString, CLayerFigures> figures;
    const QString out = QString::fromUtf8(bvtest::RunProgram(QStringLiteral("ogrinfo"),
                                                             {QStringLiteral("-al"), QStringLiteral("-q"), path}));
    const QRegularExpression geometry(QStringLiteral("^  (POINT|LINESTRING|POLYGON|MULTI\\w+|GEOMETRYCOLLECTION)"));
    QString layer;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("  Layer (String) = "))) {
            layer = line.mid(19).trimmed();
        } else if (geometry.match(line).hasMatch()) {
            QString body = line.mid(line.indexOf(QLatin1Char('(')));
            body.replace(QLatin1Char('('), QLatin1Char(',')).replace(QLatin1Char(')'), QLatin1Char(','));
            for (const QString& point : body.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringList xyz = point.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (xyz.size() >= 2)
                    figures[layer].Add(xyz[0].toDouble(), xyz[1].toDouble());
            }
        }
    }
    return figures;
}

std::map<QString, CLayerFigures> OurFigures(CLayer& layer)
{
    std::map<QString, CLayerFigures> figures;
    for (CShape* s = layer.shapes->GetFirst(); s; s = layer.shapes->GetNext())
        for (CShapeVertex* v : Points(s))
            figures[LastAttribute(s, "LAYER")].Add(v->x, v->y);
    return figures;
}

QString MakeFixtures()
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("ezdxf"));
    int code = -1;
    bvtest::RunProgram(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(BV_SOURCE_DIR "/tests/map/dxf/make_dxf_fixtures.py"), folder}, {}, &code);
    EXPECT_EQ(code, 0) << "the ezdxf fixtures could not be written";
    return folder;
}

#define BV_REQUIRE_EZDXF()                                                                             \
    do {                                                                                               \
        BV_REQUIRE_PEER("ogrinfo");                                                                    \
        int ezdxfCode = -1;                                                                            \
        bvtest::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ezdxf")}, \
                           {}, &ezdxfCode);                                                            \
        if (ezdxfCode != 0) {                                                                          \
            if (bvtest::PeersRequired())                                                               \
                GTEST_FAIL() << "peer python3-ezdxf is missing (install it with scripts/install-deps.sh)"; \
            GTEST_SKIP() << "peer python3-ezdxf is missing";                                          \
        }                                                                                              \
    } while (0)

} // namespace

// Every entity kind, 3-D polylines on several layers, inserts with scale and rotation, nested
// blocks: the extent of every drawing layer as GDAL reads it (curves within their tessellation),
// the same number of points where all lines are straight, and nothing of hidden layers.
TEST(FileDxf, DrawingsAgreeWithGdal)
{
    BV_REQUIRE_EZDXF();
    const QString folder = MakeFixtures();
    const struct {
        const char* file;
        QStringList layers;
        QStringList straight;   // layers whose point counts must agree
    } cases[] = {
        {"kinds.dxf",
         {"Lines", "Poly3D_A", "Poly3D_B", "Curves", "Texts", "Faces", "Symbols"},
         {"Lines", "Poly3D_A", "Poly3D_B", "Texts"}},
        {"inserts.dxf", {"Marks", "Groups"}, {"Marks", "Groups"}},
    };
    for (const auto& c : cases) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(c.file);
        CLayer layer;
        CFileDxf reader;
        ASSERT_EQ(reader.Load(path, &layer), 0) << c.file;
        const auto ours = OurFigures(layer);
        const auto peer = PeerFigures(path);
        for (const QString& name : c.layers) {
            SCOPED_TRACE(QStringLiteral("%1 layer %2").arg(QString::fromLatin1(c.file), name).toStdString());
            ASSERT_TRUE(ours.count(name) && peer.count(name));
            const CLayerFigures& a = ours.at(name);
            const CLayerFigures& b = peer.at(name);
            const double tolerance = 0.01;
            EXPECT_NEAR(a.minX, b.minX, tolerance);
            EXPECT_NEAR(a.minY, b.minY, tolerance);
            EXPECT_NEAR(a.maxX, b.maxX, tolerance);
            EXPECT_NEAR(a.maxY, b.maxY, tolerance);
            if (c.straight.contains(name)) {
                EXPECT_EQ(a.points, b.points);
            }
        }
        EXPECT_EQ(ours.count(QStringLiteral("Frozen")), 0u);
        EXPECT_EQ(ours.count(QStringLiteral("Off")), 0u);
    }
}

// A drawing written by a CAD program (MTEXT in an AutoCAD 2013 file): the same texts and places
// as GDAL reads.
TEST(FileDxf, SharedDrawingAgreesWithGdal)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("dxf/mtext-test.dxf"));
    BV_REQUIRE_PEER_FILE(path);
    BV_REQUIRE_PEER("ogrinfo");
    CLayer layer;
    CFileDxf reader;
    ASSERT_EQ(reader.Load(path, &layer), 0);
    const auto ours = OurFigures(layer);
    const auto peer = PeerFigures(path);
    ASSERT_FALSE(peer.empty());
    for (const auto& [name, b] : peer) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(ours.count(name));
        const CLayerFigures& a = ours.at(name);
        EXPECT_NEAR(a.minX, b.minX, 0.01);
        EXPECT_NEAR(a.minY, b.minY, 0.01);
        EXPECT_NEAR(a.maxX, b.maxX, 0.01);
        EXPECT_NEAR(a.maxY, b.maxY, 0.01);
    }
}

// Every entity kind on the chart, drawn through the layer list. The view maps world x -10..215
// and y -25..50 onto 900 x 300 pixels: 4 pixels a unit, screen x = 4 (x + 10), y = 4 (50 - y).
TEST(FileDxf, PictureOfEveryEntityKind)
{
    BV_REQUIRE_EZDXF();
    const QString folder = MakeFixtures();
    // The drawing is in the project's own grid: nothing is converted.
    charttest::CContext context;
    ASSERT_TRUE(context.utmLoaded);
    auto* layer = new CLayer();
    layer->coordinateSystem.gridId = 32631;
    ASSERT_EQ(CLayers::OpenLayer(layer, folder + QStringLiteral("/kinds.dxf"), LAYER_VECTOR, MAP_DXF), 0);
    CLayers layers;
    layers.Add(layer);
    const QColor background(40, 60, 90);
    CSurface s(900, 300, background);
    s.view.SetExtent(-10, -25, 215, 50);
    layers.Draw(&s.view);
    const QImage img = s.Finish(QStringLiteral("dxf_every_entity_kind"));

    // Lines are smoothed: a line on a pixel border covers two pixels half each. A pixel counts
    // when it is the background mixed with at least 40 % of the colour.
    auto near = [&](int x, int y, QColor color) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb p = img.pixel(x + dx, y + dy);
                const int pc[3] = {qRed(p), qGreen(p), qBlue(p)};
                const int cc[3] = {color.red(), color.green(), color.blue()};
                const int bc[3] = {background.red(), background.green(), background.blue()};
                int widest = 0;
                for (int i = 1; i < 3; ++i)
                    if (std::abs(cc[i] - bc[i]) > std::abs(cc[widest] - bc[widest]))
                        widest = i;
                const double share = double(pc[widest] - bc[widest]) / double(cc[widest] - bc[widest]);
                bool fits = share >= 0.4 && share <= 1.05;
                for (int i = 0; i < 3 && fits; ++i)
                    fits = std::abs(bc[i] + share * (cc[i] - bc[i]) - pc[i]) <= 12.0;
                if (fits)
                    return true;
            }
        }
        return false;
    };
    // Circle (100, 0) radius 5 on the cyan layer: its left point (95, 0).
    EXPECT_TRUE(near(420, 200, QColor(0, 255, 255)));
    // Closed polyline (20,0)-(24,0)-(24,4) on the red layer: the middle of its base (22, 0).
    EXPECT_TRUE(near(128, 200, QColor(255, 0, 0)));
    // The 3-D face on the magenta layer: its first edge at (2.5, -20).
    EXPECT_TRUE(near(50, 280, QColor(255, 0, 255)));
    // The insert at (95, 45) at half scale turned -90: the block's line runs from (94.5, 45.5) to
    // (94.5, 43.5), black (block entities on layer 0, colour 7).
    EXPECT_TRUE(near(418, 22, QColor(0, 0, 0)));
    // Nothing between the curves and the texts.
    EXPECT_TRUE(canvastest::IsColor(img, 4 * (150 + 10), 4 * (50 - 30), background, 10));
}
