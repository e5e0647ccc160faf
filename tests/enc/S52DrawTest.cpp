// Chart features drawn with the staged presentation library on an off-screen canvas whose view
// maps world units 1:1 onto pixels (y up): colour fills, symbols, soundings, sector lights and
// texts checked at pixels worked out from the symbol descriptions and the colour tables.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <memory>

#include "canvas/Canvas.h"
#include "canvas/ShapeAttributes.h"
#include "canvas/ShapeMultiPoint.h"
#include "canvas/ShapePoint.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapePolygonRing.h"
#include "canvas/ShapePolyline.h"
#include "canvas/Shapes.h"
#include "canvas/ViewPort.h"
#include "enc/EncTestFiles.h"
#include "enc/S52.h"
#include "foundation/Configuration.h"
#include "map/Layer.h"
#include "map/MapContext.h"
#include "support/GuiSupport.h"
#include "support/LogCapture.h"

namespace {

// One library for the suite: loading the catalogues takes a while.
CS52& Library()
{
    static std::unique_ptr<CS52> s52 = [] {
        auto s = std::make_unique<CS52>();
        EXPECT_TRUE(s->Load(StagedPresLib()));
        return s;
    }();
    return *s52;
}

// The library with its default settings and the day colours.
CS52& FreshLibrary()
{
    CS52& s = Library();
    s.shallowContour = 2.0;
    s.safetyContour = 30.0;
    s.deepContour = 30.0;
    s.showText = true;
    s.showSoundings = false;
    s.showSymbols = true;
    s.showSymbolsSimplified = false;
    s.viewWidthMeters = nullptr;
    s.SetColorTable("DAY");
    return s;
}

// Colours of the staged colour catalogue, read on their own.
QColor Token(const char* token, const char* table = nullptr)
{
    static CS52ColorTables tables;
    static const bool loaded = tables.Load(StagedPresLib() + QStringLiteral("S52ColorTables.xml")) == 0;
    EXPECT_TRUE(loaded);
    const COLORREF c = table ? tables.GetNamedTable(table)->GetColor(token) : tables.GetColor(token);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

long AttributeCode(const char* acronym)
{
    static CS57Attributes attributes;
    static const bool loaded = attributes.Load(StagedPresLib() + QStringLiteral("S57Attributes.xml")) == 0;
    EXPECT_TRUE(loaded);
    const CS57Attribute* a = attributes.Find(acronym);
    EXPECT_NE(a, nullptr) << acronym;
    return a ? a->code : -1;
}

// Attributes as an S-57 cell gives them: OBJL, then the attribute codes.
CShapeAttributes* Attributes(long objl, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto* list = new CShapeAttributes;
    list->AddPair(QStringLiteral("OBJL"), QString::number(objl));
    for (const auto& [acronym, value] : pairs)
        list->AddPair(QString::number(AttributeCode(acronym)), QString::fromLatin1(value));
    return list;
}

CShape* Area(long objl, double x1, double y1, double x2, double y2,
             std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto* area = new CShapePolygon;
    for (const auto& [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}})
        area->AddVertexToRing(new CShapeVertex(x, y), 0);
    area->SetAttributes(Attributes(objl, pairs));
    return area;
}

CShape* Point(long objl, double x, double y, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto* point = new CShapePoint(x, y, 0);
    point->SetAttributes(Attributes(objl, pairs));
    return point;
}

struct SSurface {
    explicit SSurface(int w = 200, int h = 200)
    {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        canvas.CreateOnBitmap(image);
        view.SetScreenSize(w, h);
        view.SetExtent(0, 0, w, h);
        view.SetCanvas(&canvas);
        canvas.BeginDraw();
    }
    QImage Finish(const QString& name)
    {
        canvas.EndDraw();
        image = canvas.GetImage().convertToFormat(QImage::Format_RGB32);
        bvtest::SaveScreen(image, name);
        return image;
    }
    QColor background = QColor(90, 90, 90);
    CCanvas canvas;
    CViewPort view;
    QImage image;
};

int Distance(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

#define EXPECT_PIXEL(image, x, y, colour)                                                                       \
    EXPECT_LE(Distance((image).pixel((x), (y)), (colour)), 12)                                               \
        << "pixel " << (x) << "," << (y) << " is " << qPrintable(QColor((image).pixel((x), (y))).name())    \
        << ", expected " << qPrintable((colour).name())

constexpr long kBoylat = 17, kDepare = 42, kDrgare = 46, kLights = 75, kSoundg = 129;

TEST(S52Draw, DepthAreasFollowTheContoursTheColourTablesAndTheSettings)
{
    CS52& s52 = FreshLibrary();
    auto draw = [&](const char* name, std::initializer_list<std::pair<const char*, const char*>> pairs) {
        CLayer layer;
        layer.shapes->Add(Area(kDepare, 20, 20, 180, 180, pairs));
        SSurface surface;
        s52.DrawLayer(&layer, &surface.view);
        return surface.Finish(QStringLiteral("s52_depare_%1").arg(QLatin1String(name))).pixel(100, 100);
    };
    EXPECT_LE(Distance(draw("vs", {{"DRVAL1", "1.0"}, {"DRVAL2", "5.0"}}), Token("DEPVS")), 3);
    EXPECT_LE(Distance(draw("ms", {{"DRVAL1", "2.0"}, {"DRVAL2", "10.0"}}), Token("DEPMS")), 3);
    EXPECT_LE(Distance(draw("dw", {{"DRVAL1", "30"}, {"DRVAL2", "50"}}), Token("DEPDW")), 3);
    EXPECT_LE(Distance(draw("it", {}), Token("DEPIT")), 3);

    // Dusk and night colours come from their own tables.
    ASSERT_NE(Token("DEPVS"), Token("DEPVS", "NIGHT"));
    ASSERT_TRUE(s52.SetColorTable("NIGHT"));
    EXPECT_LE(Distance(draw("vs_night", {{"DRVAL1", "1.0"}, {"DRVAL2", "5.0"}}), Token("DEPVS", "NIGHT")), 3);
    ASSERT_TRUE(s52.SetColorTable("DUSK"));
    EXPECT_LE(Distance(draw("vs_dusk", {{"DRVAL1", "1.0"}, {"DRVAL2", "5.0"}}), Token("DEPVS", "DUSK")), 3);
    EXPECT_FALSE(s52.SetColorTable("TWILIGHT"));
    EXPECT_EQ(s52.ColorTableName(), "DUSK");
    ASSERT_TRUE(s52.SetColorTable("DAY"));

    // The preferences' contours apply at the next redraw.
    CConfiguration config;
    CEcdisSettings ecdis;
    config.GetEcdis(ecdis);
    ecdis.depthShallow = 0.5;
    config.SetEcdis(ecdis);
    MapContext().config = &config;
    const QRgb withPreferences = draw("ms_preferences", {{"DRVAL1", "1.0"}, {"DRVAL2", "5.0"}});
    MapContext().config = nullptr;
    EXPECT_LE(Distance(withPreferences, Token("DEPMS")), 3);
    EXPECT_EQ(s52.shallowContour, 0.5);
}

// The dredged area's outline is an LS instruction on an area: drawn solid, as every area boundary.
TEST(S52Draw, DredgedAreaGetsItsFillAndAnOutline)
{
    CS52& s52 = FreshLibrary();
    CLayer layer;
    layer.shapes->Add(Area(kDrgare, 20.5, 20.5, 179.5, 179.5, {{"DRVAL1", "5"}, {"DRVAL2", "8"}}));
    CLayer plain;
    plain.shapes->Add(Area(kDepare, 20.5, 20.5, 179.5, 179.5, {{"DRVAL1", "5"}, {"DRVAL2", "8"}}));
    SSurface surface, plainSurface;
    s52.DrawLayer(&layer, &surface.view);
    s52.DrawLayer(&plain, &plainSurface.view);
    const QImage image = surface.Finish(QStringLiteral("s52_drgare"));
    const QImage plainImage = plainSurface.Finish(QStringLiteral("s52_drgare_as_depare"));
    EXPECT_PIXEL(image, 100, 100, Token("DEPMS"));
    for (int x = 30; x < 170; x += 7) {
        EXPECT_PIXEL(image, x, 20, Token("CHGRF"));
        EXPECT_GT(Distance(plainImage.pixel(x, 20), Token("CHGRF")), 60) << x;   // a plain depth area: no outline
    }
}

TEST(S52Draw, LaterFeaturesOfEqualKeyStayOnTopAndScaminFilters)
{
    CS52& s52 = FreshLibrary();
    auto overlap = [&](bool deepFirst) {
        CLayer layer;
        CShape* shallow = Area(kDepare, 20, 20, 120, 120, {{"DRVAL1", "1"}, {"DRVAL2", "5"}});
        CShape* deep = Area(kDepare, 80, 80, 180, 180, {{"DRVAL1", "40"}, {"DRVAL2", "50"}});
        layer.shapes->Add(deepFirst ? deep : shallow);
        layer.shapes->Add(deepFirst ? shallow : deep);
        SSurface surface;
        s52.DrawLayer(&layer, &surface.view);
        return surface.Finish(QStringLiteral("s52_overlap_%1").arg(deepFirst ? 1 : 0)).pixel(100, 100);
    };
    for (int run = 0; run < 3; ++run) {
        EXPECT_LE(Distance(overlap(false), Token("DEPDW")), 3);
        EXPECT_LE(Distance(overlap(true), Token("DEPVS")), 3);
    }

    // A view 10 km wide: display scale value 40000.
    s52.viewWidthMeters = [](CViewPort*) { return 10000.0; };
    CLayer layer;
    layer.shapes->Add(Area(kDepare, 10, 10, 60, 190, {{"DRVAL1", "1"}, {"SCAMIN", "50000"}}));
    layer.shapes->Add(Area(kDepare, 75, 10, 125, 190, {{"DRVAL1", "1"}, {"SCAMIN", "40000"}}));
    layer.shapes->Add(Area(kDepare, 140, 10, 190, 190, {{"DRVAL1", "1"}}));
    SSurface surface;
    s52.DrawLayer(&layer, &surface.view);
    const QImage image = surface.Finish(QStringLiteral("s52_scamin"));
    s52.viewWidthMeters = nullptr;
    EXPECT_PIXEL(image, 35, 100, Token("DEPVS"));
    EXPECT_PIXEL(image, 100, 100, surface.background);
    EXPECT_PIXEL(image, 165, 100, Token("DEPVS"));
}

// BOYLAT13: a green triangle with its corners at (4.1, 4.7), (4.1, -9.9) and (-10.3, 4.7) pixels
// from the pivot (symbol units / 30). Pixel (101, 99) lies 1 pixel right and up of the pivot,
// inside; (106, 103) lies right of the upright side, outside, but inside the triangle turned by 90°.
TEST(S52Draw, SymbolsAreDrawnAtTheirPivotAndTurnedByOrient)
{
    CS52& s52 = FreshLibrary();
    auto draw = [&](const char* name, const char* orient, const char* instruction) {
        std::unique_ptr<CShape> buoy(orient ? Point(kBoylat, 100.5, 99.5, {{"ORIENT", orient}})
                                            : Point(kBoylat, 100.5, 99.5, {}));
        SSurface surface;
        s52.ExecuteInstruction(buoy.get(), &surface.view, instruction);
        return surface.Finish(QStringLiteral("s52_boylat13_%1").arg(QLatin1String(name)));
    };
    const QColor green = Token("CHGRN");
    QImage plain = draw("plain", nullptr, "SY(BOYLAT13)");
    EXPECT_PIXEL(plain, 101, 99, green);
    EXPECT_PIXEL(plain, 106, 103, QColor(90, 90, 90));
    QImage turned = draw("orient90", "90", "SY(BOYLAT13)");
    EXPECT_PIXEL(turned, 106, 103, green);
    QImage byName = draw("orient_field", "90", "SY(BOYLAT13,ORIENT)");
    EXPECT_PIXEL(byName, 106, 103, green);
    // Without ORIENT the instruction's own rotation applies; a zero ORIENT counts as absent.
    QImage byParameter = draw("parameter", "0", "SY(BOYLAT13),90");
    EXPECT_PIXEL(byParameter, 106, 103, green);

    s52.showSymbols = false;
    QImage hidden = draw("hidden", nullptr, "SY(BOYLAT13)");
    s52.showSymbols = true;
    EXPECT_PIXEL(hidden, 101, 99, QColor(90, 90, 90));
}

TEST(S52Draw, VectorSymbolLanguage)
{
    CS52& s52 = FreshLibrary();
    const QColor red(200, 0, 0);
    auto draw = [&](const char* name, std::vector<std::string> instructions) {
        CS52Symbol symbol;
        symbol.colors = {{'A', RGB(200, 0, 0)}};
        symbol.colorTokens = {{'A', "XXXXX"}};
        symbol.instructions = std::move(instructions);
        SSurface surface(240, 240);
        s52.DrawVectorSymbol(&surface.canvas, &symbol, 0.5f, 0.5f, 1.0f);
        return surface.Finish(QStringLiteral("s52_vector_%1").arg(QLatin1String(name)));
    };
    // Two segments: (100,100)-(200,100)-(200,200), offset by half a pixel onto pixel centres.
    QImage lines = draw("lines", {"SPA;PU100,100;PD200,100,200,200"});
    EXPECT_PIXEL(lines, 150, 100, red);
    EXPECT_PIXEL(lines, 200, 150, red);
    EXPECT_PIXEL(lines, 150, 150, QColor(90, 90, 90));
    // Polygon mode: the PD points are the corners, not the pen position of PU.
    QImage filled = draw("polygon", {"SPA;PU100,100;PM0;PD200,100,200,200,100,200;PM2;FP"});
    EXPECT_PIXEL(filled, 180, 180, red);
    EXPECT_PIXEL(filled, 120, 120, QColor(90, 90, 90));
    EXPECT_PIXEL(filled, 150, 100, QColor(90, 90, 90));
    // Without SP: yellow pen, red fill; circles outline or filled by the polygon mode.
    QImage defaults = draw("defaults", {"PU50,50;PD150,50", "PU50,150;PM0;CI20;PM2", "PU150,150;CI20"});
    EXPECT_PIXEL(defaults, 100, 50, QColor(255, 255, 0));
    EXPECT_PIXEL(defaults, 50, 150, QColor(255, 0, 0));
    EXPECT_PIXEL(defaults, 150, 150, QColor(90, 90, 90));
    const QRgb ring = defaults.pixel(170, 150);   // the outline's right end, partly covered
    EXPECT_TRUE(qRed(ring) > 180 && qGreen(ring) > 180 && qBlue(ring) < 60) << qPrintable(QColor(ring).name());

    CS52Symbol turned;
    float x = 30, y = 0;
    turned.rotation = 90;
    CS52::TransformSymbolPoint(turned, x, y, 30, 10, 20);
    EXPECT_NEAR(x, 10, 1e-5);
    EXPECT_NEAR(y, 21, 1e-5);
    turned.rotation = 0;
    x = 30, y = 0;
    CS52::TransformSymbolPoint(turned, x, y, 30, 10, 20);
    EXPECT_NEAR(x, 11, 1e-5);
    EXPECT_NEAR(y, 20, 1e-5);
}

TEST(S52Draw, RasterSymbolOneLetterAPixel)
{
    CS52& s52 = FreshLibrary();
    CS52Symbol symbol;
    symbol.type = 'R';
    symbol.sizeX = 3;
    symbol.sizeY = 2;
    symbol.pivotX = 1;
    symbol.pivotY = 1;
    symbol.colors = {{'A', RGB(0, 200, 0)}, {'B', RGB(0, 0, 200)}};
    symbol.instructions = {"@A@", "BBB", "AAA"};   // the third row is past the size
    SSurface surface(20, 20);
    s52.DrawRasterSymbol(&surface.canvas, &symbol, 10, 10);
    const QImage image = surface.Finish(QStringLiteral("s52_raster"));
    EXPECT_PIXEL(image, 9, 9, QColor(90, 90, 90));
    EXPECT_PIXEL(image, 10, 9, QColor(0, 200, 0));
    EXPECT_PIXEL(image, 11, 9, QColor(90, 90, 90));
    for (int x = 9; x <= 11; ++x)
        EXPECT_PIXEL(image, x, 10, QColor(0, 0, 200));
    EXPECT_PIXEL(image, 10, 11, QColor(90, 90, 90));
    ASSERT_TRUE(symbol.bitmap);
    EXPECT_EQ(symbol.bitmap->size(), QSize(3, 2));
}

// SOUNDS17 ("7"): its top bar runs from (575, 650) to (700, 650) with the pivot at (750, 750), so
// 5.8 to 1.7 pixels left of and 3.33 pixels above the sounding. The sounding at screen
// (100.5, 100.833) puts the bar on the centre line of pixel row 97.
TEST(S52Draw, SoundingFiguresWhenShown)
{
    CS52& s52 = FreshLibrary();
    auto draw = [&](bool show, double safety) {
        s52.showSoundings = show;
        s52.safetyContour = safety;
        CLayer layer;
        auto* soundings = new CShapeMultiPoint;
        soundings->AddVertex(new CShapeVertex(100.5, 200 - 100.8333333, 7.34));
        soundings->SetAttributes(Attributes(kSoundg, {}));
        layer.shapes->Add(soundings);
        SSurface surface;
        s52.DrawLayer(&layer, &surface.view);
        return surface.Finish(QStringLiteral("s52_sounding_%1_%2").arg(show).arg(safety));
    };
    EXPECT_PIXEL(draw(true, 30), 96, 97, Token("SNDG2"));
    EXPECT_PIXEL(draw(true, 5), 96, 97, Token("SNDG1"));   // deeper than safety: SOUNDG17
    EXPECT_PIXEL(draw(false, 30), 96, 97, QColor(90, 90, 90));
}

// COLOUR 3 (red) with sectors 300 to 60: an arc 60 pixels from the light, sweeping clockwise from
// the bearing 300 through 0, which lies straight below the light on the screen.
TEST(S52Draw, SectorLightArcs)
{
    CS52& s52 = FreshLibrary();
    CLayer layer;
    layer.shapes->Add(Point(kLights, 100.5, 119.5, {{"COLOUR", "3"}, {"SECTR1", "300"}, {"SECTR2", "60"}}));
    SSurface surface;
    s52.DrawLayer(&layer, &surface.view);
    const QImage image = surface.Finish(QStringLiteral("s52_sector_light"));
    EXPECT_PIXEL(image, 100, 140, Token("LITRD"));
    EXPECT_PIXEL(image, 100, 20, QColor(90, 90, 90));
    EXPECT_PIXEL(image, 40, 80, QColor(90, 90, 90));   // bearing 90 is outside the sector
}

int InkedPixels(const QImage& image, const QRect& box)
{
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (Distance(image.pixel(x, y), QColor(90, 90, 90)) > 60)
                ++n;
    return n;
}

// A text starts 6 pixels right of and 6 above the feature. A format from the catalogue that is
// not one checked field (here one that would write through %n) draws nothing.
TEST(S52Draw, TextsFromAttributes)
{
    CS52& s52 = FreshLibrary();
    std::unique_ptr<CShape> point(Point(kBoylat, 50, 150, {{"OBJNAM", "Harbour"}, {"VALSOU", "12.34"}}));
    auto draw = [&](const char* name, const char* instruction) {
        SSurface surface;
        s52.ExecuteInstruction(point.get(), &surface.view, instruction);
        return surface.Finish(QStringLiteral("s52_text_%1").arg(QLatin1String(name)));
    };
    const QRect box(50, 40, 120, 20);
    EXPECT_GT(InkedPixels(draw("tx", "TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,26)"), box), 30);
    EXPECT_GT(InkedPixels(draw("te", "TE('%4.1lf m','VALSOU',3,1,2,'15110',1,0,CHBLK,29)"), box), 30);
    EXPECT_EQ(InkedPixels(draw("te_n", "TE('%n%s','OBJNAM',3,1,2,'15110',1,0,CHBLK,29)"), QRect(0, 0, 200, 200)), 0);
    EXPECT_EQ(InkedPixels(draw("te_two", "TE('%s %s','OBJNAM',3,1,2,'15110',1,0,CHBLK,29)"), QRect(0, 0, 200, 200)), 0);
    // 35 characters: too short for a TX instruction, though all its fields convert.
    EXPECT_EQ(InkedPixels(draw("tx_short", "TX(OBJNAM,1,2,2,'1511',0,0,CHBLK,2)"), QRect(0, 0, 200, 200)), 0);
    s52.showText = false;
    EXPECT_EQ(InkedPixels(draw("tx_hidden", "TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,26)"), QRect(0, 0, 200, 200)), 0);
    s52.showText = true;
}

TEST(S52Draw, AttributeAccessAndKeys)
{
    CS52& s52 = FreshLibrary();
    std::unique_ptr<CShape> point(Point(kLights, 1, 1, {{"COLOUR", "1,3"}, {"VALSOU", "12.5"}, {"OBJNAM", ""}}));
    unsigned long colour = 0;
    EXPECT_TRUE(s52.GetAttributeInt(point.get(), "COLOUR", colour));
    EXPECT_EQ(colour, 1u);
    double depth = 0;
    EXPECT_TRUE(s52.GetAttributeDouble(point.get(), "VALSOU", depth));
    EXPECT_EQ(depth, 12.5);
    QString text = QStringLiteral("kept");
    EXPECT_FALSE(s52.GetAttributeString(point.get(), "OBJNAM", text));   // empty value
    EXPECT_FALSE(s52.GetAttributeString(point.get(), "NOSUCH", text));
    EXPECT_FALSE(s52.GetAttributeString(point.get(), "SCAMIN", text));
    EXPECT_EQ(text, QStringLiteral("kept"));

    // An area of priority p: its instructions at 2p, its texts 10 above.
    std::unique_ptr<CShape> area(Area(kDepare, 0, 0, 1, 1, {{"DRVAL1", "1"}}));
    ASSERT_EQ(s52.AddDrawItems(area.get(), 0), 0);
    ASSERT_FALSE(s52.DrawList().empty());
    for (const auto& item : s52.DrawList()) {
        EXPECT_EQ(item.feature, area.get());
        EXPECT_EQ(item.key % 2, 0) << item.text;
    }
    s52.ClearDrawList();
    std::unique_ptr<CShape> unknown(Point(9999, 1, 1, {}));
    EXPECT_EQ(s52.AddDrawItems(unknown.get(), 2), -1);
    EXPECT_TRUE(s52.DrawList().empty());
}

// A library whose attribute catalogue is missing stays unloaded and draws nothing.
TEST(S52Draw, MissingCatalogueLeavesTheLibraryUnloaded)
{
    QTemporaryDir dir;
    for (const char* name : {"S52ColorTables.xml", "S57ObjectClasses.xml", "S52LookUpTables.xml", "S52Symbols.xml"})
        ASSERT_TRUE(QFile::copy(StagedPresLib() + QLatin1String(name), dir.path() + QLatin1Char('/') + QLatin1String(name)));
    CS52 s52;
    EXPECT_FALSE(s52.Load(dir.path()));
    EXPECT_FALSE(s52.IsLoaded());
    CLayer layer;
    layer.shapes->Add(Area(kDepare, 20, 20, 180, 180, {{"DRVAL1", "1"}}));
    SSurface surface;
    s52.DrawLayer(&layer, &surface.view);
    EXPECT_PIXEL(surface.Finish(QStringLiteral("s52_unloaded")), 100, 100, QColor(90, 90, 90));
}

// A catalogue file that cannot be read is named in the general log with the line, the column and
// the reason where the reading stopped, and the library keeps that text for the user; the files
// after it are not read. One case per catalogue, each with the other four staged ones beside it.
// Positions worked out by hand: the reader stops at the character it cannot take (the unquoted
// value, the closing ">" of a mismatched end tag) or, at a premature end, at column 1 of the line
// after the last line end.
TEST(S52Draw, UnreadableCatalogueIsToldWithItsFileLineColumnAndReason)
{
    const char* const names[] = {"S52ColorTables.xml", "S57ObjectClasses.xml", "S57Attributes.xml", "S52LookUpTables.xml",
                                 "S52Symbols.xml"};
    const struct {
        const char* file;
        const char* text;   // nullptr: the file is missing
        const char* where;  // expected after "[<path>] "
    } cases[] = {
        {"S52ColorTables.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTables>\n <ColorTable name=\"DAY\">\n",
         "line 4, column 1: Premature end of document."},
        {"S57ObjectClasses.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ObjectClasses>\n <ObjectClass>\n  <Code>1</Code>\n </ObjectClasses>\n",
         "line 5, column 17: Opening and ending tag mismatch."},
        {"S57Attributes.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Attributes>\n <Attribute>\n  <Id>1</Id>\n </Attributes>\n",
         "line 5, column 14: Opening and ending tag mismatch."},
        {"S52LookUpTables.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LookUpTables>\n <LookUpTable Type=A>\n",
         "line 3, column 20: Expected ''' or '\"', but got '[a-zA-Z]'."},
        {"S52Symbols.xml", nullptr, "the file does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        for (const char* name : names) {
            if (std::strcmp(name, c.file) != 0) {
                ASSERT_TRUE(QFile::copy(StagedPresLib() + QLatin1String(name), folder + QLatin1String(name)));
            }
        }
        const QString path = folder + QLatin1String(c.file);
        if (c.text) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text);
        }
        bvtest::CLogCapture log;
        CS52 s52;
        EXPECT_FALSE(s52.Load(dir.path()));
        EXPECT_FALSE(s52.IsLoaded());
        const QString error = QStringLiteral("[%1] %2").arg(path, QString::fromUtf8(c.where));
        EXPECT_EQ(s52.LoadError(), error);
        EXPECT_EQ(log.Texts(LOG_ERROR, QStringLiteral("General")),
                  QStringList{QStringLiteral("[S-52] The presentation library catalogue cannot be read: ") + error});
    }
}

} // namespace

namespace {

CShape* Line(long objl, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto* line = new CShapePolyline;
    line->AddVertex(new CShapeVertex(20.5, 100.5));
    line->AddVertex(new CShapeVertex(180.5, 100.5));
    line->SetAttributes(Attributes(objl, pairs));
    return line;
}

constexpr long kBcnlat = 7, kCoalne = 30, kObstrn = 86, kResare = 112, kTopmar = 144, kUwtroc = 153, kWrecks = 159;

// The procedures that look at the rest of the layer (isolated dangers in deep water, wreck depths
// from the depth areas around, topmarks on buoys or beacons) and the others: each case's
// procedure draws exactly the picture of the instructions worked out for it by hand.
TEST(S52Draw, ConditionalProceduresDrawTheirInstructions)
{
    CS52& s52 = FreshLibrary();
    struct Case {
        const char* name;
        std::function<void(CLayer&)> others;   // the rest of the layer
        std::function<CShape*()> feature;
        const char* procedure;
        const char* expected;                  // empty: nothing drawn
    };
    const auto deepArea = [](const char* drval1) {
        return [drval1](CLayer& l) { l.shapes->Add(Area(kDepare, 10, 10, 190, 190, {{"DRVAL1", drval1}})); };
    };
    const auto none = [](CLayer&) {};
    const Case cases[] = {
        {"obstrn_isolated", deepArea("40"), [] { return Point(kObstrn, 100.5, 99.5, {{"VALSOU", "5"}, {"WATLEV", "3"}}); },
         "CS(OBSTRN04)", "SY(ISODGR01)"},
        {"obstrn_shallow_area", deepArea("10"), [] { return Point(kObstrn, 100.5, 99.5, {{"VALSOU", "5"}, {"WATLEV", "3"}}); },
         "CS(OBSTRN04)", "SY(DANGER01);SY(SOUNDS15);SY(SOUNDS50)"},
        {"obstrn_dries", deepArea("40"), [] { return Point(kObstrn, 100.5, 99.5, {{"VALSOU", "5"}, {"WATLEV", "1"}}); },
         "CS(OBSTRN04)", "SY(OBSTRN11)"},
        {"uwtroc_awash", none, [] { return Point(kUwtroc, 100.5, 99.5, {{"WATLEV", "3"}}); }, "CS(OBSTRN04)", "SY(UWTROC03)"},
        {"uwtroc_12", none, [] { return Point(kUwtroc, 100.5, 99.5, {{"VALSOU", "12"}, {"WATLEV", "3"}}); }, "CS(OBSTRN04)",
         "SY(DANGER01);SY(SOUNDS11);SY(SOUNDS02)"},
        {"wreck_deep_area", deepArea("50"), [] { return Point(kWrecks, 100.5, 99.5, {{"CATWRK", "1"}, {"WATLEV", "3"}}); },
         "CS(WRECKS02)", "SY(WRECKS04)"},
        {"wreck_dries", deepArea("50"), [] { return Point(kWrecks, 100.5, 99.5, {{"CATWRK", "1"}, {"WATLEV", "2"}}); },
         "CS(WRECKS02)", "SY(WRECKS01)"},
        {"wreck_isolated", deepArea("50"), [] { return Point(kWrecks, 100.5, 99.5, {{"VALSOU", "8"}}); }, "CS(WRECKS02)",
         "SY(ISODGR01)"},
        {"topmark_buoy", [](CLayer& l) { l.shapes->Add(Point(kBoylat, 100.5, 99.5, {})); },
         [] { return Point(kTopmar, 100.5, 99.5, {{"TOPSHP", "3"}}); }, "CS(TOPMAR01)", "SY(TOPMAR10)"},
        {"topmark_beacon", [](CLayer& l) { l.shapes->Add(Point(kBcnlat, 100.5, 99.5, {})); },
         [] { return Point(kTopmar, 100.5, 99.5, {{"TOPSHP", "3"}}); }, "CS(TOPMAR01)", "SY(TOPMAR30)"},
        {"topmark_unknown", none, [] { return Point(kTopmar, 100.5, 99.5, {}); }, "CS(TOPMAR01)", "SY(QUESMRK1)"},
        {"light_flare", none, [] { return Point(kLights, 100.5, 99.5, {{"COLOUR", "1,3"}}); }, "CS(LIGHTS05)",
         "SY(LIGHTS11),-45"},
        {"light_unknown_colour", none, [] { return Point(kLights, 100.5, 99.5, {{"COLOUR", "5"}}); }, "CS(LIGHTS05)", ""},
        {"restricted_area", none, [] { return Area(kResare, 20, 20, 180, 180, {{"RESTRN", "7"}}); }, "CS(RESARE03)", ""},
        {"coastline_radar", none, [] { return Line(kCoalne, {{"CONRAD", "1"}}); }, "CS(QUAPOS01)",
         "LS(SOLD,3,CHMGF);LS(SOLD,1,CSTLN)"},
        {"coastline", none, [] { return Line(kCoalne, {}); }, "CS(QUAPOS01)", "LS(SOLD,1,CSTLN)"},
        {"depth_contour", none, [] { return Line(43, {}); }, "CS(DEPCNT02)", "LS(SOLD,1,DEPCN)"},
    };
    for (const Case& c : cases) {
        CLayer layer;
        c.others(layer);
        CShape* feature = c.feature();
        layer.shapes->Add(feature);
        // The procedures look at the layer of the last DrawLayer.
        SSurface scratch;
        s52.DrawLayer(&layer, &scratch.view);
        scratch.Finish(QStringLiteral("s52_procedure_%1_layer").arg(QLatin1String(c.name)));

        SSurface byProcedure, byHand;
        s52.ExecuteInstruction(feature, &byProcedure.view, c.procedure);
        s52.RunInstructions(feature, &byHand.view, c.expected);
        const QImage a = byProcedure.Finish(QStringLiteral("s52_procedure_%1").arg(QLatin1String(c.name)));
        const QImage b = byHand.Finish(QStringLiteral("s52_procedure_%1_expected").arg(QLatin1String(c.name)));
        EXPECT_TRUE(a == b) << c.name << ": " << c.procedure << " does not draw " << c.expected;
        SSurface blank;
        EXPECT_EQ(a == blank.Finish(QStringLiteral("s52_procedure_blank")), !*c.expected) << c.name;
    }
}

} // namespace
