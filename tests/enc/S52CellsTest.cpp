// Every public test cell drawn with the staged presentation library to a PNG (build/screens), with
// pixels checked where the expected colour follows from the cell alone: depth-area fills away from
// everything else, buoy symbols and sounding figures at their places. The placement of the depth
// areas is compared with the same areas as GDAL reads them (ogr2ogr to GeoJSON).
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "canvas/Canvas.h"
#include "canvas/Shape.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"
#include "enc/EncTestFiles.h"
#include "enc/S52.h"
#include "enc/S52Rules.h"
#include "map/Layer.h"
#include "map/readers/FileS57.h"
#include "support/GuiSupport.h"
#include "support/TestSupport.h"

namespace {

constexpr int kCellWidth = 1024;
// Marks undrawn pixels. The first test counts a pixel within distance 6 of it as empty; the GDAL
// comparison takes an exact match.
const QColor kCellBackground(60, 60, 60);

// Reads the colour from a catalogue object of its own, so the expected value does not pass through
// the library being tested. It selects no table, so its initial one has to be the DAY table that
// CellLibrary sets.
QColor CellToken(const char* token)
{
    static CS52ColorTables tables;
    static const bool loaded = tables.Load(StagedPresLib() + QStringLiteral("S52ColorTables.xml")) == 0;
    EXPECT_TRUE(loaded);
    const COLORREF c = tables.GetColor(token);
    // A COLORREF keeps red in its lowest byte: 0x00402010 gives red 0x10, green 0x20 and blue
    // 0x40.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Sum of the three channel differences, from 0 to 765, with alpha ignored. For example (62, 58,
// 61) against the background (60, 60, 60) gives 2 + 2 + 1 = 5.
int CellDistance(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

bool FullSample()
{
    return qEnvironmentVariableIntValue("BV_FULL_SAMPLES") == 1;
}

// Every cell with BV_FULL_SAMPLES=1 (scripts/test.sh -L full), else every fourth.
QStringList Cells()
{
    QStringList cells;
    QDirIterator it(bvtest::SharedTestData(QStringLiteral("enc")), {QStringLiteral("*.000")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        cells << it.next();
    // The directory iterator promises no order; without sorting, the sample below could differ
    // from one machine to the next.
    cells.sort();
    if (FullSample())
        return cells;
    QStringList some;
    // Takes indexes 3, 7, 11 and so on. Fewer than four cells give an empty sample, which the
    // tests' check for an empty list reports.
    for (qsizetype i = 3; i < cells.size(); i += 4)
        some << cells[i];
    return some;
}

// Returns -1 without an attribute list or OBJL, a value that matches none of the class codes
// tested below.
long CellClass(const CShape* shape)
{
    const CShapeAttribute* objl = shape->GetAttributes() ? shape->GetAttributes()->Find(QStringLiteral("OBJL")) : nullptr;
    return objl ? objl->value.toLong() : -1;
}

// One cell on a view that fits its features, a picture 1024 pixels wide whose pixels are about
// square on the ground.
struct SCellPicture {
    // Open must succeed before Draw, and image is filled only by Draw. The view keeps a pointer to
    // the canvas beside it, so an object must stay where it was opened.
    CLayer layer;
    CViewPort view;
    CCanvas canvas;
    QImage image;
    double metresWide = 0;

    bool Open(const QString& path)
    {
        CFileS57 reader;
        if (reader.Load(path, &layer, true) != 0 || layer.shapes->GetCount() == 0)
            return false;
        // If no vertex turns up, these start values stay inverted and the width comes out
        // negative, which the size check below rejects.
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        // The vertices themselves (a point's own bounds reach a unit beyond it).
        std::vector<CShapeVertex*> vertices;
        for (unsigned i = 0; i < layer.shapes->GetCount(); ++i)
            layer.shapes->GetAt(i)->CollectVertices(vertices);
        for (const CShapeVertex* v : vertices) {
            minX = std::min(minX, v->x);
            maxX = std::max(maxX, v->x);
            minY = std::min(minY, v->y);
            maxY = std::max(maxY, v->y);
        }
        const double latitude = (minY + maxY) / 2 * M_PI / 180;
        // A degree of longitude shrinks with the cosine of the latitude. At 60 degrees, an extent
        // 1 degree wide and 0.5 high gives w = 0.5 and h = 0.5, hence a square picture.
        const double w = (maxX - minX) * std::cos(latitude), h = maxY - minY;
        // Written as negated comparisons so that NaN is refused too, along with cells whose
        // features all lie on one point or on one straight meridian or parallel.
        if (!(w > 0) || !(h > 0))
            return false;
        // With w = 0.5 and h = 0.25 the height is 512. The limits keep very flat or very tall
        // cells at a workable size, at the price of pixels that are no longer square on the
        // ground.
        const int height = std::clamp(static_cast<int>(kCellWidth * h / w), 200, 1400);
        QImage surface(kCellWidth, height, QImage::Format_ARGB32_Premultiplied);
        surface.fill(kCellBackground);
        canvas.CreateOnBitmap(surface);
        view.SetScreenSize(kCellWidth, height);
        view.SetExtent(minX, minY, maxX, maxY);
        view.SetCanvas(&canvas);
        // About 111320 metres to a degree: 0.2 degrees at latitude 60 make 11132 metres. Draw
        // hands this to the library as the width of the view.
        metresWide = (maxX - minX) * 111320.0 * std::cos(latitude);
        return true;
    }

    void Draw(CS52& s52, const QString& name)
    {
        // Copied to a local so that the callback holds the number itself and not a pointer to this
        // picture.
        const double metres = metresWide;
        s52.viewWidthMeters = [metres](CViewPort*) { return metres; };
        canvas.BeginDraw();
        s52.DrawLayer(&layer, &view);
        canvas.EndDraw();
        // The library is shared by all cells and both tests; a callback left behind would report
        // this cell's width for a later drawing.
        s52.viewWidthMeters = nullptr;
        // Taken after EndDraw, and without alpha, so that the tests compare plain colour values.
        image = canvas.GetImage().convertToFormat(QImage::Format_RGB32);
        bvtest::SaveScreen(image, name);
    }

    QPointF Screen(double x, double y) const { return {view.WorldToScreenX(x, y), view.WorldToScreenY(x, y)}; }
};

// Loads the library once for both tests but sets every option again on each call, so neither test
// depends on what ran before it.
CS52& CellLibrary()
{
    static std::unique_ptr<CS52> s52 = [] {
        auto s = std::make_unique<CS52>();
        EXPECT_TRUE(s->Load(StagedPresLib()));
        return s;
    }();
    CS52& s = *s52;
    // The tests repeat these contours as plain numbers: 2, 30, 30 for the expected depth colour
    // and 30 for the sounding digits. Change them together.
    s.shallowContour = 2.0;
    s.safetyContour = 30.0;
    s.deepContour = 30.0;
    s.showSoundings = true;
    s.showText = true;
    s.showSymbols = true;
    s.showSymbolsSimplified = false;
    s.SetColorTable("DAY");
    return s;
}

// Where something other than an area fill may have drawn: around every point, sounding, line
// and area outline, and in the text box right of and above every feature's position.
QImage BusyMask(SCellPicture& cell)
{
    QImage mask(cell.image.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A pen 15 pixels wide blocks about 7 pixels on either side of each line, which leaves room
    // for line styles and blended edges.
    p.setPen(QPen(Qt::white, 15));
    p.setBrush(Qt::white);
    for (unsigned i = 0; i < cell.layer.shapes->GetCount(); ++i) {
        CShape* s = cell.layer.shapes->GetAt(i);
        if (s->GetType() == CShape::TypePolygon) {
            auto* area = static_cast<CShapePolygon*>(s);
            double cx = 0, cy = 0;
            area->GetCentroid(cx, cy);
            const QPointF c = cell.Screen(cx, cy);
            // Screen y grows downwards, so the box runs from 30 pixels above the centroid to 20
            // below, and from 30 left to 170 right.
            p.drawRect(QRectF(c.x() - 30, c.y() - 30, 200, 50));
            for (size_t r = 0; r < area->GetRingCount(); ++r) {
                const CShapePolygonRing* ring = area->GetRing(r);
                QPolygonF outline;
                for (unsigned k = 0; k < ring->GetVertexCount(); ++k)
                    outline << cell.Screen(ring->GetVertex(k)->x, ring->GetVertex(k)->y);
                // A polyline is stroked but not filled, even with a brush set. The interior
                // therefore stays free, which the depth-area check needs, as it samples there.
                p.drawPolyline(outline);
            }
            continue;
        }
        std::vector<CShapeVertex*> vertices;
        s->CollectVertices(vertices);
        QPolygonF line;
        for (const CShapeVertex* v : vertices)
            line << cell.Screen(v->x, v->y);
        if (s->GetType() == CShape::TypePolyline) {
            p.drawPolyline(line);
            double sx = 0, sy = 0;
            for (const QPointF& q : line)
                sx += q.x(), sy += q.y();
            // The mean of the vertices stands for the line's text position; an empty line would
            // divide by zero.
            if (!line.isEmpty())
                p.drawRect(QRectF(sx / line.size() - 30, sy / line.size() - 30, 200, 50));
        } else {
            for (const QPointF& q : line)
                p.drawRect(QRectF(q.x() - 40, q.y() - 40, 220, 80));
        }
    }
    return mask;
}

TEST(S52Cells, EveryCellDrawsWithItsDepthAreasBuoysAndSoundingsInPlace)
{
    const QStringList cells = Cells();
    BV_REQUIRE_SHARED_DATA(bvtest::SharedTestData(QStringLiteral("enc")));
    ASSERT_FALSE(cells.isEmpty()) << "no test cells in " << qPrintable(bvtest::SharedTestData(QStringLiteral("enc")));
    CS52& s52 = CellLibrary();
    // These totals are checked at the end, since each check below may skip its feature and a run
    // that skipped them all would otherwise pass.
    int depthPixels = 0, buoys = 0, soundings = 0, drawn = 0;
    for (const QString& path : cells) {
        SCellPicture cell;
        const QString name = QFileInfo(path).completeBaseName();
        if (!cell.Open(path))
            continue;
        cell.Draw(s52, QStringLiteral("s52_cell_%1").arg(name));
        ++drawn;
        const QImage& image = cell.image;
        // The picture is not empty: most of a cell is drawn over the background.
        int background = 0;
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8)
                background += CellDistance(image.pixel(x, y), kCellBackground) < 6;
        // One pixel in 64 is sampled. A picture of 1024 by 800 gives 128 * 100 = 12800 samples, of
        // which fewer than 6400 may be background.
        EXPECT_LT(background, (image.width() / 8) * (image.height() / 8) / 2) << qPrintable(name);

        // What is drawn there besides area fills, and the areas that fill.
        const QImage busy = BusyMask(cell);
        // Areas filled with a pattern cover only where the pattern's tile (repeated from the
        // picture's corner) has ink.
        std::vector<CShapePolygon*> filled;
        std::vector<std::pair<CShapePolygon*, const QImage*>> patterned;
        for (unsigned i = 0; i < cell.layer.shapes->GetCount(); ++i) {
            CShape* s = cell.layer.shapes->GetAt(i);
            // Other geometries get a null entry here, so the one test below drops them together
            // with areas that have no look-up entry. Offset 0 and false match the way CellLibrary
            // draws areas.
            const CS57LookUpEntry* entry = s->GetType() == CShape::TypePolygon ? s52.LookUpTables().Find(s, 0, false) : nullptr;
            if (!entry)
                continue;
            const std::string& text = entry->instructions;
            if (text.find("AC(") != std::string::npos || text.find("CS(DEPARE") != std::string::npos) {
                filled.push_back(static_cast<CShapePolygon*>(s));
            } else if (const auto at = text.find("AP("); at != std::string::npos) {
                // The pattern name is the eight characters after "AP(". The last argument asks for
                // a pattern; the buoy check below passes false there for a symbol.
                const CS52Symbol* pattern = s52.Symbols().Find(text.substr(at + 3, 8).c_str(), false, true);
                if (pattern && pattern->bitmap)
                    patterned.emplace_back(static_cast<CShapePolygon*>(s), pattern->bitmap.get());
                else
                    filled.push_back(static_cast<CShapePolygon*>(s));
            }
        }
        // Looks for ink within 3 pixels each way, so blended edges count as covered. The double
        // remainder keeps indexes within 0 to 199 even below zero: 205 becomes 5 and -1 becomes
        // 199. It relies on tiles of at least 200 by 200 pixels.
        auto patternInk = [](const QImage* tile, int x, int y) {
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx)
                    if (qAlpha(tile->pixel(((x + dx) % 200 + 200) % 200, ((y + dy) % 200 + 200) % 200)) != 0)
                        return true;
            return false;
        };
        for (unsigned i = 0; i < cell.layer.shapes->GetCount(); ++i) {
            CShape* s = cell.layer.shapes->GetAt(i);
            const long objl = CellClass(s);
            if (objl == 42 && s->GetType() == CShape::TypePolygon) {
                // A depth area: its colour by the contours, at a few free pixels inside it that
                // no other filled area covers.
                double d1 = 0, d2 = 0;
                const bool hasD1 = s52.GetAttributeDouble(s, "DRVAL1", d1);
                const bool hasD2 = s52.GetAttributeDouble(s, "DRVAL2", d2);
                // Both flags go along with the values, because a missing depth is not the same as
                // a depth of 0.
                const QColor expected = CellToken(S52DepthAreaColor(hasD1, d1, hasD2, d2, 2, 30, 30));
                auto* area = static_cast<CShapePolygon*>(s);
                int checked = 0;
                for (int y = 9; y < image.height() - 9 && checked < 3; y += 11)
                    for (int x = 9; x < image.width() - 9 && checked < 3; x += 11) {
                        if (qGray(busy.pixel(x, y)) != 0)
                            continue;
                        // Half a pixel is added so that the pixel's centre is tested, not its
                        // corner.
                        const double wx = cell.view.ScreenToWorldX(x + 0.5, y + 0.5);
                        const double wy = cell.view.ScreenToWorldY(x + 0.5, y + 0.5);
                        if (!area->IsPointInside(wx, wy))
                            continue;
                        // The drawing order of overlapping areas is not worked out here: a pixel
                        // under any other fill is left out, whichever area ends up on top.
                        bool covered = false;
                        for (CShapePolygon* other : filled)
                            covered = covered || (other != area && other->IsPointInside(wx, wy));
                        for (const auto& [other, tile] : patterned)
                            covered = covered || (patternInk(tile, x, y) && other->IsPointInside(wx, wy));
                        if (covered)
                            continue;
                        EXPECT_LE(CellDistance(image.pixel(x, y), expected), 6)
                            << qPrintable(name) << " depth area at pixel " << x << "," << y << " is "
                            << qPrintable(QColor(image.pixel(x, y)).name()) << ", expected " << qPrintable(expected.name());
                        // Only pixels really compared count, and three of them end the search for
                        // this area.
                        ++checked;
                    }
                depthPixels += checked;
            } else if (((objl >= 14 && objl <= 19) || (objl >= 5 && objl <= 9)) && s->GetType() == CShape::TypePoint) {
                // A buoy or beacon: its symbol's colours in the symbol's box.
                const CS57LookUpEntry* entry = s52.LookUpTables().Find(s, 2, false);
                // Only entries that begin with a symbol are used, as the name is cut from a fixed
                // place: "SY(BOYLAT13)" gives BOYLAT13.
                if (!entry || entry->instructions.rfind("SY(", 0) != 0)
                    continue;
                const std::string symbolName = entry->instructions.substr(3, 8);
                CS52Symbol* symbol = s52.Symbols().Find(symbolName.c_str(), false, false);
                if (!symbol)
                    continue;
                const CShapeVertex& v = static_cast<CShapePoint*>(s)->GetPoint();
                const QPointF at = cell.Screen(v.x, v.y);
                // A raster symbol's box is in pixels from its pivot; a vector symbol's in units of 1/30 pixel.
                const QRectF box = symbol->IsRaster()
                                       ? QRectF(at.x() - symbol->pivotX, at.y() - symbol->pivotY, symbol->sizeX, symbol->sizeY)
                                       : QRectF(at.x() + (symbol->offsetX - symbol->pivotX) / 30.0,
                                                at.y() + (symbol->offsetY - symbol->pivotY) / 30.0, symbol->sizeX / 30.0,
                                                symbol->sizeY / 30.0);
                // A symbol cut off by the picture's edge would lack part of its ink, and its box
                // would reach pixels that do not exist.
                if (!QRectF(0, 0, image.width(), image.height()).contains(box))
                    continue;
                // Lights and topmarks on the same structure are drawn over it: only lone ones.
                bool alone = true;
                for (unsigned j = 0; j < cell.layer.shapes->GetCount() && alone; ++j) {
                    CShape* other = cell.layer.shapes->GetAt(j);
                    if (other == s || other->GetType() != CShape::TypePoint)
                        continue;
                    const CShapeVertex& o = static_cast<CShapePoint*>(other)->GetPoint();
                    // Any other point feature within 30 pixels, exactly 30 included, rules the
                    // buoy out; the loop then stops at once.
                    alone = QLineF(at, cell.Screen(o.x, o.y)).length() > 30;
                }
                if (!alone)
                    continue;
                int ink = 0, total = 0;
                for (int y = static_cast<int>(box.top()); y <= static_cast<int>(box.bottom()); ++y)
                    for (int x = static_cast<int>(box.left()); x <= static_cast<int>(box.right()); ++x, ++total)
                        for (const auto& [letter, colour] : symbol->colors)
                            if (CellDistance(image.pixel(x, y), QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)) < 12) {
                                ++ink;
                                // Leaves only the loop over colours, so a pixel close to two of
                                // the symbol's colours counts once, and total still grows for each
                                // pixel.
                                break;
                            }
                // At least a fifth of the box must show the symbol's colours: 256 pixels need 52,
                // since 51 * 5 = 255 falls short.
                EXPECT_GE(ink * 5, total) << qPrintable(name) << " buoy " << symbolName << " at " << at.x() << "," << at.y();
                ++buoys;
            } else if (s->GetType() == CShape::TypeMultiPoint) {
                // Soundings: the digits' colour (SNDG2 down to the safety contour, SNDG1 deeper)
                // about the sounding, where the figure's strokes are: pixels nearer that colour
                // than the area around (most strokes are 1 pixel wide and antialiased).
                for (unsigned k = 0; k < s->GetVertexCount(); k += 7) {
                    // Every seventh sounding is checked, and z holds its depth.
                    const CShapeVertex* v = s->GetVertex(k);
                    const QPointF at = cell.Screen(v->x, v->y);
                    // The frame below reaches 16 pixels sideways and 12 up and down, so a margin
                    // of 20 keeps all its samples inside the picture.
                    if (at.x() < 20 || at.y() < 20 || at.x() > image.width() - 20 || at.y() > image.height() - 20)
                        continue;
                    const QColor digits = CellToken(v->z <= 30 ? "SNDG2" : "SNDG1");
                    const int cx = static_cast<int>(at.x()), cy = static_cast<int>(at.y());
                    // The area's colour: the commonest on a frame about the figure.
                    std::map<QRgb, int> frame;
                    // Walks the four sides of a frame 33 pixels wide and 25 high. The sides scale
                    // d by 12/16 in whole numbers, so d = 5 gives row 3 and some rows are sampled
                    // twice.
                    for (int d = -16; d <= 16; ++d) {
                        ++frame[image.pixel(cx + d, cy - 12)];
                        ++frame[image.pixel(cx + d, cy + 12)];
                        ++frame[image.pixel(cx - 16, cy + d * 12 / 16)];
                        ++frame[image.pixel(cx + 16, cy + d * 12 / 16)];
                    }
                    // Compares the counts, not the colours. The frame holds at least one colour by
                    // now, so the result can be dereferenced.
                    const QColor around(std::max_element(frame.begin(), frame.end(), [](const auto& a, const auto& b) {
                                            return a.second < b.second;
                                        })->first);
                    // A pixel is ink when it is nearer the digits' colour by more than 20. At
                    // distance 100 from the digits, one 130 from the surroundings counts (120 <
                    // 130) and one 115 away does not.
                    int ink = 0;
                    for (int y = cy - 5; y <= cy + 6; ++y)
                        for (int x = cx - 12; x <= cx + 12; ++x)
                            ink += CellDistance(image.pixel(x, y), digits) + 20 < CellDistance(image.pixel(x, y), around);
                    EXPECT_GE(ink, 6) << qPrintable(name) << " sounding " << v->z << " at " << at.x() << "," << at.y();
                    ++soundings;
                }
            }
        }
    }
    const bool full = FullSample();
    // Open may refuse a cell, which the loop passes over; this bounds how many may drop out, one
    // in the sample and two in the full run.
    EXPECT_GE(drawn, cells.size() - (full ? 2 : 1));
    EXPECT_GE(depthPixels, full ? 200 : 50);
    EXPECT_GE(buoys, full ? 4 : 2);
    EXPECT_GE(soundings, full ? 200 : 50);
    std::printf("[ cells    ] %d cells drawn; %d depth-area pixels, %d buoys, %d soundings checked\n", drawn, depthPixels,
                buoys, soundings);
}

// The depth areas as GDAL reads them, filled on the same view: where GDAL has a depth area our
// picture shows a depth colour, and where it has none, none.
TEST(S52Cells, DepthAreasLieWhereGdalPutsThem)
{
    BV_REQUIRE_PEER("ogr2ogr");
    const QStringList cells = Cells();
    BV_REQUIRE_SHARED_DATA(bvtest::SharedTestData(QStringLiteral("enc")));
    ASSERT_FALSE(cells.isEmpty()) << "no test cells in " << qPrintable(bvtest::SharedTestData(QStringLiteral("enc")));
    CS52& s52 = CellLibrary();
    // Any of the five shades counts as depth, so this test judges position alone; the right shade
    // is the matter of the test above.
    const QColor depths[] = {CellToken("DEPIT"), CellToken("DEPVS"), CellToken("DEPMS"), CellToken("DEPMD"), CellToken("DEPDW")};
    QTemporaryDir dir;
    int compared = 0;
    for (const QString& path : cells) {
        SCellPicture cell;
        const QString name = QFileInfo(path).completeBaseName();
        if (!cell.Open(path))
            continue;
        const QString json = dir.path() + QLatin1Char('/') + name + QStringLiteral(".json");
        int exitCode = -1;
        // The target comes before the source in ogr2ogr's arguments, and DEPARE limits the output
        // to that class. The open option has the update files applied as well.
        bvtest::RunProgram(QStringLiteral("ogr2ogr"), {QStringLiteral("-f"), QStringLiteral("GeoJSON"), QStringLiteral("-oo"),
                                                       QStringLiteral("UPDATES=APPLY"), json, path, QStringLiteral("DEPARE")},
                           {}, &exitCode);
        QFile file(json);
        if (exitCode != 0 || !file.open(QIODevice::ReadOnly))
            continue;   // a cell without depth areas
        const QJsonArray features = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("features")).toArray();
        if (features.isEmpty())
            continue;
        // Only the depth areas on our side too.
        CLayer onlyDepths;
        for (unsigned i = 0; i < cell.layer.shapes->GetCount(); ++i)
            if (CellClass(cell.layer.shapes->GetAt(i)) == 42 && cell.layer.shapes->GetAt(i)->GetType() == CShape::TypePolygon)
                onlyDepths.shapes->Add(cell.layer.shapes->GetAt(i)->Clone());
        // The clones must exist before this call, which empties the layer. The view still has the
        // extent Open took from all features, so both pictures share one scale and position.
        cell.layer.shapes->RemoveAll();
        cell.layer.shapes->TakeAll(onlyDepths.shapes);
        cell.Draw(s52, QStringLiteral("s52_cell_%1_depths").arg(name));

        QImage peer(cell.image.size(), QImage::Format_RGB32);
        peer.fill(kCellBackground);
        QPainter p(&peer);
        // Without antialiasing each pixel is either fill or untouched background, which the exact
        // comparison below depends on.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const QJsonValue& f : features) {
            const QJsonObject geometry = f.toObject().value(QStringLiteral("geometry")).toObject();
            if (geometry.value(QStringLiteral("type")).toString() != QLatin1String("Polygon"))
                continue;
            QPainterPath path;
            // Inner rings become holes whichever way they run. Inside this loop path is the
            // painter path and hides the cell's file name.
            path.setFillRule(Qt::OddEvenFill);
            for (const QJsonValue& ring : geometry.value(QStringLiteral("coordinates")).toArray()) {
                // GeoJSON gives longitude first, then latitude, which is the x, y order Screen
                // takes.
                QPolygonF polygon;
                for (const QJsonValue& c : ring.toArray())
                    polygon << cell.Screen(c.toArray().at(0).toDouble(), c.toArray().at(1).toDouble());
                path.addPolygon(polygon);
                path.closeSubpath();
            }
            p.fillPath(path, QColor(200, 120, 40));
        }
        // The painter has to finish before the picture is saved and its pixels are read.
        p.end();
        bvtest::SaveScreen(peer, QStringLiteral("s52_cell_%1_gdal_depths").arg(name));
        int agree = 0, total = 0;
        for (int y = 0; y < peer.height(); y += 3)
            for (int x = 0; x < peer.width(); x += 3) {
                const bool peerDepth = CellDistance(peer.pixel(x, y), kCellBackground) > 0;
                bool ourDepth = false;
                for (const QColor& c : depths)
                    ourDepth = ourDepth || CellDistance(cell.image.pixel(x, y), c) < 8;
                // Adds 1 when both pictures show depth or both show none, so missing and surplus
                // areas lower the score alike.
                agree += peerDepth == ourDepth;
                ++total;
            }
        // The remaining 3 percent allow for differences along the outlines. For 1024 by 800 pixels
        // there are 342 * 267 = 91314 samples, of which 88574 must agree.
        EXPECT_GE(agree, total * 97 / 100) << qPrintable(name) << ": " << agree << " of " << total;
        ++compared;
    }
    // Cells without depth areas are passed over above; this floor fails the test if too few were
    // left to compare.
    EXPECT_GE(compared, FullSample() ? 20 : 4);
}

} // namespace
