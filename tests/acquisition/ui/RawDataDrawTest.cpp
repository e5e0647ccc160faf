// Raw data tracks, fix marks and depth labels drawn on an off-screen canvas, checked by pixels
// worked out by hand; the pictures go to build/screens/.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <functional>
#include <optional>
#include <vector>

#include "CanvasTestSupport.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawDataPosition.h"
#include "foundation/Configuration.h"
#include "foundation/HelperFiles.h"
#include "geodesy/Cfg.h"
#include "geodesy/GeoidGrid.h"
#include "canvas/Canvas.h"

using canvastest::CSurface;
using canvastest::IsColor;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);

// Screen point (x, y) of a w × h surface of CSurface is the world point (x, h - y).
CRawDataPosition* Fix(double x, double worldY, WORD flags = 0x2)
{
    auto* p = new CRawDataPosition();
    p->flags = flags;
    p->easting = x;
    p->northing = worldY;
    return p;
}

CRawDataDepth* Depth(double hi, double lo = 0.0, WORD flags = 0x2)
{
    auto* d = new CRawDataDepth();
    d->flags = flags;
    d->depthHi = hi;
    d->depthLo = lo;
    return d;
}

// Colour set of the tests: below 10 red, 10 to 30 blue, nothing else.
bool TestColours(double value, std::uint32_t& rgb)
{
    if (value >= 0.0 && value < 10.0) {
        rgb = 0x0000FF;   // red in the low byte
        return true;
    }
    if (value >= 10.0 && value < 30.0) {
        rgb = 0xFF0000;
        return true;
    }
    return false;
}

struct CDrawSetup {
    CConfiguration config;
    CCfg cfg;
    CRawDataSettings raw;
    CGlobalSettings globals;
    CRtkSettings rtk;

    CDrawSetup()
    {
        config.GetRawData(raw);
        config.GetGlobals(globals);
        config.GetRtk(rtk);
        raw.showPositions = raw.showValues = raw.showTrack = raw.showTextInColor = raw.showElevations = 0;
    }
    CRawDataDrawContext Context(CViewPort* view)
    {
        config.SetRawData(raw);
        config.SetGlobals(globals);
        config.SetRtk(rtk);
        CRawDataDrawContext c;
        c.viewport = view;
        c.config = &config;
        c.cfg = &cfg;
        c.colorFor = TestColours;
        return c;
    }
};

bool AllBackground(const QImage& image, QColor background)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!IsColor(image, x, y, background, 6))
                return false;
    return true;
}

// True when some pixel of the rectangle is dark (text ink).
bool HasInk(const QImage& image, int left, int top, int right, int bottom)
{
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
        for (int x = std::max(0, left); x <= std::min(image.width() - 1, right); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 300)
                return true;
        }
    return false;
}

// The ink bounds of the whole picture (left, top, right, bottom); empty when there is none.
QRect InkBounds(const QImage& image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 300)
                r = r.united(QRect(x, y, 1, 1));
        }
    return r;
}

} // namespace

// Marks are at least 4 px apart horizontally or vertically from the last mark drawn; squares of
// side 4 about integer points cover the pixels x-2 .. x+1.
TEST(RawDataDrawTest, FixMarksThinOutToFourPixels)
{
    struct Case {
        const char* name;
        int dx, dy, count;
        std::vector<int> drawn;   // indexes of the fixes that get a mark
    } cases[] = {
        {"east_by_1", 1, 0, 16, {0, 5, 10, 15}},
        {"south_by_1", 0, 1, 11, {0, 5, 10}},
        {"diagonal_by_3", 3, 3, 7, {0, 2, 4, 6}},
        {"east_by_5", 5, 0, 4, {0, 1, 2, 3}},
        {"east_by_4_north_by_4", 4, -4, 4, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface s(200, 200, kWhite);
        CDrawSetup setup;
        setup.raw.showPositions = 1;
        setup.raw.fixShape = 0;
        setup.raw.fixShapeSize = 4;
        CRawDataFile file;
        file.records.push_back(Depth(5.0));
        for (int i = 0; i < c.count; ++i)
            file.records.push_back(Fix(50 + i * c.dx, 200 - (50 + i * c.dy)));
        file.Draw(setup.Context(&s.view));
        const QImage image = s.Finish(QStringLiteral("rawdata_marks_%1").arg(QLatin1String(c.name)));
        for (int i = 0; i < c.count; ++i) {
            const int x = 50 + i * c.dx, y = 50 + i * c.dy;
            const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), i) != c.drawn.end();
            if (drawn) {
                EXPECT_TRUE(IsColor(image, x, y, kRed, 10)) << "fix " << i;
                EXPECT_TRUE(IsColor(image, x - 2, y - 2, kRed, 10)) << "fix " << i;
                EXPECT_TRUE(IsColor(image, x + 2, y + 2, kWhite, 10)) << "fix " << i;
            }
        }
        // Between two marks of the row the pixels stay empty.
        if (c.dy == 0 && c.dx == 1) {
            for (int x : {52, 57, 62})
                EXPECT_TRUE(IsColor(image, x, 50, kWhite, 10)) << x;
        }
    }
}

// The mark takes the colour of its value in the colour set, black without one, from the chosen
// frequency; a selected file gets a yellow surround; circles leave the corners of their square.
TEST(RawDataDrawTest, MarkColourShapeAndSelection)
{
    struct Case {
        const char* name;
        int fixShape;
        bool selected;
        bool lowFrequency;
    } cases[] = {
        {"square", 0, false, false},
        {"circle", 1, false, false},
        {"square_selected", 0, true, false},
        {"circle_low_frequency", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface s(200, 100, kWhite);
        CDrawSetup setup;
        setup.raw.showPositions = 1;
        setup.raw.fixShape = c.fixShape;
        setup.raw.fixShapeSize = 10;   // radius 5
        setup.globals.showLowFreq = c.lowFrequency ? 1 : 0;
        CRawDataFile file;
        file.selected = c.selected ? 1 : 0;
        file.records.push_back(Depth(5.0, 20.0, 0x3));    // high 5 red, low 20 blue
        file.records.push_back(Fix(40, 50));
        file.records.push_back(Depth(20.0, 5.0, 0x3));    // high 20 blue, low 5 red
        file.records.push_back(Fix(100, 50));
        file.records.push_back(Depth(50.0, 50.0, 0x3));   // no colour: black
        file.records.push_back(Fix(160, 50));
        file.Draw(setup.Context(&s.view));
        const QImage image = s.Finish(QStringLiteral("rawdata_mark_%1").arg(QLatin1String(c.name)));

        EXPECT_TRUE(IsColor(image, 40, 50, c.lowFrequency ? kBlue : kRed, 10));
        EXPECT_TRUE(IsColor(image, 100, 50, c.lowFrequency ? kRed : kBlue, 10));
        EXPECT_TRUE(IsColor(image, 160, 50, kBlack, 10));
        // The corner pixel of the square (4, 4 from the centre) is 5.7 px away: outside the circle.
        EXPECT_TRUE(IsColor(image, 164, 54, c.fixShape ? kWhite : kBlack, 10));
        // The surround reaches 3 px beyond the mark.
        EXPECT_TRUE(IsColor(image, 166, 50, c.selected ? kYellow : kWhite, 10));
        EXPECT_TRUE(IsColor(image, 169, 50, kWhite, 10));
    }
}

// The track joins the grid positions in record order in the track colour, 2 px wide; a selected
// file's track is yellow and 4 px wide. Positions without grid coordinates are left out.
TEST(RawDataDrawTest, TrackLineAndSelectedTrack)
{
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "plain");
        CSurface s(200, 200, kWhite);
        CDrawSetup setup;
        setup.raw.showTrack = 1;
        setup.raw.trackColor = 0x0000FF;   // red
        CRawDataFile file;
        file.selected = selected ? 1 : 0;
        file.records.push_back(Fix(20, 100));
        file.records.push_back(Fix(100, 10, 0x1));   // latitude and longitude only
        file.records.push_back(Fix(180, 100));
        file.records.push_back(Fix(180, 20));
        file.Draw(setup.Context(&s.view));
        const QImage image = s.Finish(selected ? QStringLiteral("rawdata_track_selected") : QStringLiteral("rawdata_track"));

        const QColor line = selected ? kYellow : kRed;
        // Screen y of world 100 is 100: the line covers y 99..100 (width 2) or 98..101 (width 4).
        EXPECT_TRUE(IsColor(image, 100, 99, line, 10));
        EXPECT_TRUE(IsColor(image, 100, 100, line, 10));
        EXPECT_TRUE(IsColor(image, 100, 101, selected ? kYellow : kWhite, 10));
        EXPECT_TRUE(IsColor(image, 100, 103, kWhite, 10));
        EXPECT_TRUE(IsColor(image, 179, 140, line, 10));   // the leg south along x = 180
        EXPECT_TRUE(IsColor(image, 100, 190, kWhite, 10)); // no detour to the non-grid fix
    }
}

// Nothing at all is drawn without a canvas, settings, geodesy or a position, for an invisible file
// and by a hidden collection.
TEST(RawDataDrawTest, NothingDrawnWhenNotDrawable)
{
    enum What { Invisible, NoPosition, NoConfig, NoCfg, HiddenCollection, Visible };
    for (What what : {Invisible, NoPosition, NoConfig, NoCfg, HiddenCollection, Visible}) {
        SCOPED_TRACE(what);
        CSurface s(100, 100, kWhite);
        CDrawSetup setup;
        setup.raw.showPositions = setup.raw.showTrack = setup.raw.showValues = 1;
        auto* file = new CRawDataFile();
        file->records.push_back(Depth(5.0));
        if (what != NoPosition) {
            file->records.push_back(Fix(20, 50));
            file->records.push_back(Fix(80, 50));
        } else {
            file->records.push_back(Depth(6.0));
        }
        file->visible = what == Invisible ? 0 : 1;
        CRawDataFiles files;
        files.Add(file);
        files.visible = what == HiddenCollection ? 0 : 1;
        CRawDataDrawContext context = setup.Context(&s.view);
        if (what == NoConfig)
            context.config = nullptr;
        if (what == NoCfg)
            context.cfg = nullptr;
        files.DrawAll(context);
        if (what != HiddenCollection)
            file->Draw(context);   // the live pass draws the last file on its own
        const QImage image = s.Finish(QStringLiteral("rawdata_nothing_%1").arg(int(what)));
        EXPECT_EQ(AllBackground(image, kWhite), what != Visible);
    }
    // Without a canvas on the view nothing happens either.
    CDrawSetup setup;
    setup.raw.showPositions = 1;
    CViewPort bare;
    CRawDataFile file;
    file.records.push_back(Fix(1, 1));
    file.Draw(setup.Context(&bare));
    file.Draw(setup.Context(nullptr));
}

// Each depth is labelled once, at the first fix on screen after it; a label closer than one
// label width to the last label is left out.
TEST(RawDataDrawTest, EachDepthLabelledOnceAtItsFirstFixOnScreen)
{
    // Fixes on the screen row y 100 at x 60, 200, 340 (and 205, 5 px beside 200); x -50 is off.
    struct Item {
        char kind;    // 'D' depth, 'P' fix
        double value; // depth, or screen x of a fix
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<int> labelled;     // screen x of the fixes with a label
        std::vector<int> unlabelled;
    } cases[] = {
        {"off_screen_fix_keeps_depth", {{'D', 12.3}, {'P', -50}, {'P', 60}, {'P', 200}, {'D', 7.5}, {'P', 340}},
         {60, 340}, {200}},
        {"depths_before_positions", {{'D', 12.3}, {'D', 7.5}, {'D', 4.0}, {'P', 60}, {'P', 200}, {'P', 340}},
         {60}, {200, 340}},
        {"too_close_to_last_label", {{'D', 12.3}, {'P', 200}, {'D', 7.5}, {'P', 205}, {'D', 3.0}, {'P', 340}},
         {200, 340}, {60}},
        {"no_depth_no_label", {{'P', 60}, {'P', 200}}, {}, {60, 200, 340}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSurface s(400, 200, kWhite);
        CDrawSetup setup;
        setup.raw.showValues = 1;
        setup.raw.fontSize = 12;
        setup.raw.depthResolution = 1;
        CRawDataFile file;
        for (const Item& item : c.items) {
            if (item.kind == 'D')
                file.records.push_back(Depth(item.value));
            else
                file.records.push_back(Fix(item.value, 100));
        }
        file.Draw(setup.Context(&s.view));
        const QImage image = s.Finish(QStringLiteral("rawdata_labels_%1").arg(QLatin1String(c.name)));
        // A label of 12 px type stands centred over its fix, its middle 10 px above it.
        for (int x : c.labelled)
            EXPECT_TRUE(HasInk(image, x - 8, 84, x + 8, 97)) << "fix at " << x;
        for (int x : c.unlabelled)
            EXPECT_FALSE(HasInk(image, x - 8, 80, x + 8, 99)) << "fix at " << x;
        if (std::string(c.name) == "too_close_to_last_label") {
            // The fix 5 px beside the labelled one adds nothing: the picture is that of the file
            // without it.
            CSurface t(400, 200, kWhite);
            CRawDataFile without;
            without.records.push_back(Depth(12.3));
            without.records.push_back(Fix(200, 100));
            without.records.push_back(Depth(3.0));
            without.records.push_back(Fix(340, 100));
            without.Draw(setup.Context(&t.view));
            EXPECT_EQ(t.Finish(QStringLiteral("rawdata_labels_too_close_reference")), image);
        }
    }
}

TEST(RawDataDrawTest, LabelTexts)
{
    struct Case {
        double value;
        int resolution;
        const char* text;
    } cases[] = {
        {35.4, 1, "35.4"}, {35.4, 7, "35"},     {12.34, 7, "12.3"},   {31.0, 9, "31.0"},  {31.2, -1, "31"},
        {12.6, 0, "13"},   {12.346, 2, "12.35"}, {7.0, 3, "7.000"},   {-3.26, 5, "-3.3"}, {0.04, 1, "0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRawDataFile::FormatDrawnValue(c.value, c.resolution), QString::fromLatin1(c.text))
            << c.value << " at resolution " << c.resolution;
}

// Font sizes in map units: with 3.048 map units on 30 px, 10 feet and 3.048 metres both give the
// picture of 30 px type, not that of 10 px type.
TEST(RawDataDrawTest, FontSizeInMapUnits)
{
    const auto draw = [](int fontSize, int fontUnits, const char* name) {
        CSurface s(300, 150, kWhite);
        const double unitsPerPixel = 3.048 / 30.0;
        s.view.SetExtent(0, 0, 300 * unitsPerPixel, 150 * unitsPerPixel);
        CDrawSetup setup;
        setup.raw.showValues = 1;
        setup.raw.depthResolution = 1;
        setup.raw.fontSize = fontSize;
        setup.raw.fontUnits = fontUnits;
        CRawDataFile file;
        file.records.push_back(Depth(35.4));
        file.records.push_back(Fix(150 * unitsPerPixel, 60 * unitsPerPixel));
        file.Draw(setup.Context(&s.view));
        return s.Finish(QString::fromLatin1(name));
    };
    const QImage pixels30 = draw(30, 0, "rawdata_font_30px");
    const QImage pixels10 = draw(10, 0, "rawdata_font_10px");
    const QImage feet10 = draw(10, 2, "rawdata_font_10ft");
    const QImage metres3 = draw(3, 1, "rawdata_font_3m");
    const QRect big = InkBounds(pixels30), small = InkBounds(pixels10), feet = InkBounds(feet10);
    ASSERT_FALSE(big.isEmpty());
    ASSERT_FALSE(small.isEmpty());
    EXPECT_GT(big.height(), 2 * small.height());
    EXPECT_EQ(feet, big);
    EXPECT_EQ(feet10, pixels30);
    // 3 m is 29.5 px: nearly the same size.
    const QRect metres = InkBounds(metres3);
    EXPECT_NEAR(metres.height(), big.height(), 2);
    EXPECT_NEAR(metres.width(), big.width(), 3);
}

// Labels and marks in colour: the label takes the value's colour only when asked to.
TEST(RawDataDrawTest, LabelColour)
{
    for (bool inColour : {false, true}) {
        CSurface s(200, 100, kWhite);
        CDrawSetup setup;
        setup.raw.showValues = 1;
        setup.raw.showTextInColor = inColour ? 1 : 0;
        setup.raw.fontSize = 20;
        setup.raw.depthResolution = 0;
        CRawDataFile file;
        file.records.push_back(Depth(8.0));   // red
        file.records.push_back(Fix(100, 40));
        file.Draw(setup.Context(&s.view));
        const QImage image = s.Finish(inColour ? QStringLiteral("rawdata_label_red") : QStringLiteral("rawdata_label_black"));
        int red = 0, black = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                red += IsColor(image, x, y, kRed, 30) ? 1 : 0;
                black += IsColor(image, x, y, kBlack, 30) ? 1 : 0;
            }
        EXPECT_GT(inColour ? red : black, 10);
        EXPECT_EQ(inColour ? black : red, 0);
    }
}

namespace {

// A geoid grid of 10 × 10 nodes over longitude and latitude 0 .. 9, every separation 5 m; with
// 'gap', the node at 7 E 7 N holds no data.
void WriteFlatGeoid(const QString& path, bool gap = false)
{
    QByteArray data("GEOD");
    const double header[6] = {0.0, 0.0, 9.0, 9.0, 1.0, 1.0};
    for (double h : header) {
        char b[8];
        qToLittleEndian(h, b);
        data.append(b, 8);
    }
    for (int i = 0; i < 100; ++i) {
        char b[4];
        qToLittleEndian(gap && i == 7 * 10 + 7 ? -9999.0f : 5.0f, b);
        data.append(b, 4);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

// The bottom elevation H - N - |A| - depth inside the geoid grid; the depth itself without a geoid
// model, outside the grid or when the grid file cannot be read; no value inside the grid where it
// has no separation (never one of 0).
TEST(RawDataDrawTest, RtkElevation)
{
    QDir().mkpath(GetGeoidsFolder());
    WriteFlatGeoid(GetGeoidsFolder() + QStringLiteral("flat.geo"));
    WriteFlatGeoid(GetGeoidsFolder() + QStringLiteral("gap.geo"), true);
    struct Case {
        const char* name;
        int model;
        const char* file;
        double lon, lat;
        bool ownGrid;
        std::optional<double> expected;
    } cases[] = {
        {"beside_a_node_without_data", 1, "gap.geo", 7.5, 7.5, false, std::nullopt},
        {"beside_a_node_without_data_application_grid", 1, "gap.geo", 6.5, 6.5, true, std::nullopt},
        {"on_a_node_without_data", 1, "gap.geo", 7.0, 7.0, false, std::nullopt},
        {"away_from_the_node_without_data", 1, "gap.geo", 2.5, 2.5, false, 20.0 - 5.0 - 1.5 - 10.0},
        {"inside", 1, "flat.geo", 4.5, 4.5, false, 20.0 - 5.0 - 1.5 - 10.0},
        {"inside_application_grid", 1, "flat.geo", 4.5, 4.5, true, 3.5},
        {"outside", 1, "flat.geo", 20.0, 4.5, false, 10.0},
        {"no_model", 0, "flat.geo", 4.5, 4.5, false, 10.0},
        {"missing_file", 1, "none.geo", 4.5, 4.5, false, 10.0},
        {"missing_file_application_grid", 1, "none.geo", 4.5, 4.5, true, 10.0},
        // Only a bare file name is looked up, and only in the geoid folder.
        {"file_named_with_a_folder", 1, "../Geoids/flat.geo", 4.5, 4.5, false, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDrawSetup setup;
        setup.rtk.geoidModel = c.model;
        setup.rtk.geoidFile = QString::fromLatin1(c.file);
        setup.rtk.antennaHeight = -1.5;
        CGeoidGrid application;
        CRawDataDrawContext context = setup.Context(nullptr);
        if (c.ownGrid)
            context.geoid = &application;
        CRawDataFile file;
        const std::optional<double> elevation = file.GetRtkElevation(context, 10.0, c.lon, c.lat, 20.0);
        ASSERT_EQ(elevation.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_NEAR(*elevation, *c.expected, 1e-9);
        }
    }
}

// Where the geoid gives no separation the elevation is left out: no label, and the mark without a
// colour of the scale (black), while a fix beside it with a separation shows its elevation
// 20 - 5 - 1.5 - 12 = 1.5 (red, label and mark).
TEST(RawDataDrawTest, ElevationIsLeftOutWhereTheGeoidHasNoSeparation)
{
    QDir().mkpath(GetGeoidsFolder());
    WriteFlatGeoid(GetGeoidsFolder() + QStringLiteral("gap.geo"), true);
    CSurface s(200, 100, kWhite);
    CDrawSetup setup;
    setup.raw.showValues = setup.raw.showPositions = setup.raw.showTextInColor = setup.raw.showElevations = 1;
    setup.raw.fontSize = 14;
    setup.rtk.geoidModel = 1;
    setup.rtk.geoidFile = QStringLiteral("gap.geo");
    setup.rtk.antennaHeight = 1.5;
    CRawDataFile file;
    // At screen (50, 60) over 2.5 E 2.5 N, and (150, 60) over 7.5 E 7.5 N beside the empty node.
    for (double x : {50.0, 150.0}) {
        file.records.push_back(Depth(12.0));
        auto* fix = Fix(x, 40, 0x7);
        fix->longitude = fix->latitude = x == 50.0 ? 2.5 : 7.5;
        fix->ellipsoidHeight = 20.0;
        file.records.push_back(fix);
    }
    file.Draw(setup.Context(&s.view));
    const QImage image = s.Finish(QStringLiteral("rawdata_elevation_without_separation"));
    EXPECT_TRUE(IsColor(image, 50, 60, kRed, 10));
    EXPECT_TRUE(IsColor(image, 150, 60, kBlack, 10));
    // The labels stand above the marks: ink over the first, none over the second.
    EXPECT_TRUE(HasInk(image, 30, 35, 70, 55));
    EXPECT_FALSE(HasInk(image, 110, 0, 199, 55));
}

// Elevations without a geoid model label and colour the depth itself: the same picture as depths.
// With the geoid the mark takes the colour of the elevation 20 - 5 - 1.5 - 12 = 1.5.
TEST(RawDataDrawTest, ElevationsWithAndWithoutGeoid)
{
    QDir().mkpath(GetGeoidsFolder());
    WriteFlatGeoid(GetGeoidsFolder() + QStringLiteral("flat.geo"));
    const auto draw = [](bool elevations, int model, const QString& name, WORD flags = 0x7) {
        CSurface s(200, 100, kWhite);
        CDrawSetup setup;
        setup.raw.showValues = setup.raw.showPositions = setup.raw.showTextInColor = 1;
        setup.raw.showElevations = elevations ? 1 : 0;
        setup.raw.fontSize = 14;
        setup.rtk.geoidModel = model;
        setup.rtk.geoidFile = QStringLiteral("flat.geo");
        setup.rtk.antennaHeight = 1.5;
        CRawDataFile file;
        file.records.push_back(Depth(12.0));
        auto* fix = Fix(100, 40, flags);
        fix->longitude = fix->latitude = 4.5;
        fix->ellipsoidHeight = 20.0;
        file.records.push_back(fix);
        file.Draw(setup.Context(&s.view));
        return s.Finish(name);
    };
    const QImage depths = draw(false, 1, QStringLiteral("rawdata_depths"));
    EXPECT_TRUE(IsColor(depths, 100, 60, kBlue, 10));
    EXPECT_EQ(draw(true, 0, QStringLiteral("rawdata_elevations_no_geoid")), depths);
    const QImage elevations = draw(true, 1, QStringLiteral("rawdata_elevations"));
    EXPECT_TRUE(IsColor(elevations, 100, 60, kRed, 10));
    // A fix whose heights are not set keeps its depth: 0 - 5 - 1.5 - 12 would be a false elevation.
    EXPECT_EQ(draw(true, 1, QStringLiteral("rawdata_elevations_no_heights"), 0x3), depths);
}
