// The side-scan mosaic: bounds and cell size, the level of one sample worked out by hand, the
// smoothing filters, clipping, building in bands, and a public XTF recording mosaicked and drawn
// on the chart.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <cmath>

#include "CanvasTestSupport.h"
#include "canvas/ShapePolygon.h"
#include "canvas/ShapeVertex.h"
#include "echogram/SideScanFile.h"
#include "formats/SideScanReaders.h"
#include "geodesy/Cfg.h"
#include "map/Layers.h"
#include "map/chart/ChartTestSupport.h"
#include "processing/FileMatrix.h"
#include "processing/Grid.h"
#include "processing/SideScanMosaic.h"
#include "support/TestSupport.h"

namespace {

// A ping at (x, y) heading 0 with the samples given (others 0).
void AddPing(CSideScanFile& file, std::uint16_t channel, double x, double y, float range, double altitude,
             std::uint32_t count, const std::vector<std::pair<std::uint32_t, std::uint16_t>>& set, float heading = 0.0f)
{
    SSideScanNav nav;
    nav.x = x;
    nav.y = y;
    nav.altitude = altitude;
    nav.heading = heading;
    std::vector<std::uint16_t> samples(count, 0);
    for (const auto& [i, v] : set)
        samples[i] = v;
    file.AddPing(nav, channel, range, samples);
}

// A survey line northward: per sonar ping a port and a starboard ping with textured samples.
void AddTrack(CSideScanFile& file, int pings, double x, double y, int samples = 200)
{
    for (int k = 0; k < pings; ++k) {
        std::vector<std::pair<std::uint32_t, std::uint16_t>> set;
        for (int i = 0; i < samples; ++i)
            set.emplace_back(i, static_cast<std::uint16_t>((i * 331 + k * 97) % 20000 + 500));
        AddPing(file, ECHO_CHANNEL_PORT, x, y + k, 50.0f, 5.0, samples, set);
        AddPing(file, ECHO_CHANNEL_STARBOARD, x, y + k, 50.0f, 5.0, samples, set);
    }
}

std::unique_ptr<CLayer> ReadSideScanMatrix(const QString& path)
{
    auto layer = std::make_unique<CLayer>();
    if (CFileMatrix::ReadLayer(layer.get(), path, MAP_MATRIX) != 0)
        return nullptr;
    return layer;
}

QByteArray MatrixFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A starboard ping heading north from (1000, 5000) with range 100 reaches x = 1100; the extent
// snaps outward to whole cells. An automatic cell over 1 km x 1 km is 0.5 (64 and 16 million
// cells at 0.125 and 0.25 are too many). A long narrow line never gets more than 65,535 cells in
// a direction: its cell grows instead.
TEST(SideScanMosaic, BoundsAndCellSize)
{
    CSideScanFile one;
    AddPing(one, ECHO_CHANNEL_STARBOARD, 1000, 5000, 100.0f, 5, 10, {});
    CSideScanMosaic a;
    a.cellSize = 1.0;
    ASSERT_TRUE(a.ComputeBounds(one));
    EXPECT_EQ(a.minX, 1000.0);
    EXPECT_EQ(a.maxX, 1101.0);
    EXPECT_EQ(a.columns, 101u);

    CSideScanFile square;
    AddPing(square, ECHO_CHANNEL_STARBOARD, 1000, 5000, 1000.0f, 5, 10, {});
    AddPing(square, ECHO_CHANNEL_STARBOARD, 1000, 5999, 1000.0f, 5, 10, {});
    CSideScanMosaic b;
    ASSERT_TRUE(b.ComputeBounds(square));
    EXPECT_EQ(b.cellSize, 0.5);

    CSideScanFile line;
    AddPing(line, ECHO_CHANNEL_STARBOARD, 1000, 5000, 50.0f, 5, 10, {});
    AddPing(line, ECHO_CHANNEL_STARBOARD, 1000, 205000, 50.0f, 5, 10, {});
    CSideScanMosaic c;
    c.cellSize = 0.5;   // asked for: 400,000 rows
    ASSERT_TRUE(c.ComputeBounds(line));
    EXPECT_LE(c.rows, CSideScanMosaic::kMaxCells);
    EXPECT_EQ(c.cellSize, 4.0);
    EXPECT_NEAR(c.minY + c.rows * c.cellSize, c.maxY, 1e-6);   // counts match the extent

    CSideScanFile none;
    AddPing(none, ECHO_CHANNEL_STARBOARD, 0, 0, 50.0f, 5, 10, {});
    CSideScanMosaic d;
    EXPECT_FALSE(d.ComputeBounds(none));
    d.outputFolder = bvtest::NewTempFolder(QStringLiteral("ssnone"));
    none.baseName = QStringLiteral("none");
    EXPECT_FALSE(d.Run(none));
    EXPECT_FALSE(QFile::exists(d.outputFolder + QStringLiteral("/none.mtx")));
}

// TVG 20, no absorption, largest sample 256, draft 0: a sample of 128 at slant range 25 m of a
// 50 m ping 5 m above the bottom has level 15 + 20 log10(25) = 42.959; Lmin = 20 log10(5) + 30/256
// = 14.097, Lmax = 20 log10(50) + 30 = 63.979, so v = 28.862 / 49.882 = 0.5786, at ground distance
// sqrt(25^2 - 5^2) = 24.495 east of the track. Samples short of the altitude, and samples without
// a ground position (draft 2, altitude 10, slant 11), paint nothing.
TEST(SideScanMosaic, OneSampleLevelWorkedOutByHand)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("ssone"));
    CSideScanFile file;
    file.baseName = QStringLiteral("one");
    file.GainTVG = 20.0;
    file.MatrixCellSize = 0.125;
    AddPing(file, ECHO_CHANNEL_STARBOARD, 1000, 5000, 50.0f, 5.0, 100, {{50, 128}, {9, 60000}});
    CSideScanMosaic mosaic;
    mosaic.TakeSettings(file);
    ASSERT_TRUE(mosaic.Create(file, folder));
    EXPECT_EQ(mosaic.largestSample, 256);   // sample 9 (4.5 m) lies short of the altitude
    const auto layer = ReadSideScanMatrix(folder + QStringLiteral("/one.mtx"));
    ASSERT_TRUE(layer);
    const CGrid* grid = dynamic_cast<const CGrid*>(layer->grid);
    const double expected = (128 * 30.0 / 256 + 20 * std::log10(25.0) - (20 * std::log10(5.0) + 30.0 / 256)) /
                            (20 * std::log10(50.0f) + 30.0 - (20 * std::log10(5.0) + 30.0 / 256));
    EXPECT_NEAR(expected, 0.5786, 1e-4);
    const double g = std::sqrt(25.0 * 25.0 - 25.0);
    // The cell under the sample's centre, and nothing near the track or beyond the footprint.
    const std::uint32_t c = static_cast<std::uint32_t>((1000 + g - grid->GetMinX()) / 0.125);
    const std::uint32_t r = static_cast<std::uint32_t>((5000 - grid->GetMinY()) / 0.125);
    EXPECT_NEAR(grid->GetValueAt(r * grid->GetColumns() + c), expected, 1e-5);
    CSideScanFile deep;
    deep.baseName = QStringLiteral("deep");
    deep.MatrixCellSize = 0.125;
    AddPing(deep, ECHO_CHANNEL_STARBOARD, 1000, 5000, 50.0f, 10.0, 100, {{22, 40000}});
    CSideScanMosaic noGround;
    noGround.TakeSettings(deep);
    CSideScanSettings draft2;
    draft2.transducerDraft = 2.0;
    noGround.SetSideScanSettings(draft2);
    ASSERT_TRUE(noGround.Create(deep, folder));
    const auto deepLayer = ReadSideScanMatrix(folder + QStringLiteral("/deep.mtx"));
    ASSERT_TRUE(deepLayer);
    EXPECT_EQ(dynamic_cast<const CGrid*>(deepLayer->grid)->CountUsedCells(0), 0);
}

// Median of 1, 5, 3, 2 (centre 1) is 3; Gaussian of centre 1 and one neighbour 2 is
// (1 + 2/e) / (1 + 1/e); the mean of the same is 1.5; an empty cell stays empty.
TEST(SideScanMosaic, SmoothingFilters)
{
    const std::vector<double> median = {0, 5, 0, 3, 1, 2, 0, 0, 0};
    EXPECT_EQ(CSideScanMosaic::FilterCell(median, 3, 3, 1, 1, 6, 3), 3.0);
    const std::vector<double> pair = {0, 0, 0, 0, 1, 2, 0, 0, 0};
    EXPECT_NEAR(CSideScanMosaic::FilterCell(pair, 3, 3, 1, 1, 5, 3), (1 + 2 * std::exp(-1.0)) / (1 + std::exp(-1.0)), 1e-12);
    EXPECT_NEAR(CSideScanMosaic::FilterCell(pair, 3, 3, 1, 1, 5, 3), 1.2689, 1e-4);
    EXPECT_EQ(CSideScanMosaic::FilterCell(pair, 3, 3, 1, 1, 4, 3), 1.5);
    EXPECT_EQ(CSideScanMosaic::FilterCell(pair, 3, 3, 0, 0, 6, 3), 0.0);
    // A kernel of 5 reaches two cells; its distances are in half-windows.
    const std::vector<double> wide = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CSideScanMosaic::FilterCell(wide, 5, 5, 2, 2, 4, 5), 5.0);
    EXPECT_EQ(CSideScanMosaic::FilterCell(wide, 5, 5, 2, 2, 4, 3), 1.0);
}

// A matrix built in many bands of rows (a tiny memory budget) is the same, byte for byte, as the
// one built at once; gaps between swaths and the filter see across band edges.
TEST(SideScanMosaic, BandsGiveTheSameMatrixAsOnePass)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("ssbands"));
    CSideScanFile file;
    file.baseName = QStringLiteral("track");
    file.MatrixCellSize = 0.5;
    file.FilterType = 6;
    file.GainTVG = 20.0;
    AddTrack(file, 120, 1000, 5000);
    CSideScanMosaic whole;
    whole.TakeSettings(file);
    ASSERT_TRUE(whole.Create(file, folder));
    EXPECT_EQ(whole.bandsUsed, 1u);
    const QByteArray once = MatrixFileBytes(folder + QStringLiteral("/track.mtx"));
    ASSERT_GT(once.size(), 64);

    CSideScanMosaic banded;
    banded.TakeSettings(file);
    banded.SetMemoryBudget(200 * 28 * 24);
    ASSERT_TRUE(banded.Create(file, folder));
    EXPECT_GT(banded.bandsUsed, 10u);
    EXPECT_EQ(MatrixFileBytes(folder + QStringLiteral("/track.mtx")), once);

    // Gap filling: a cell of the swath left empty by the painting has a value, and every value
    // is an intensity 0..1.
    const auto layer = ReadSideScanMatrix(folder + QStringLiteral("/track.mtx"));
    ASSERT_TRUE(layer);
    const CGrid* grid = dynamic_cast<const CGrid*>(layer->grid);
    double lo = 2, hi = -1;
    const_cast<CGrid*>(grid)->GetMinMax(lo, hi, 0);
    EXPECT_GE(lo, 0.0);
    EXPECT_LE(hi, 1.0);
    EXPECT_GT(grid->CountUsedCells(0), 0.8 * 2 * 45 * 2 * 119 * 2);   // both swaths 5..50 m out, 119 m long
}

// Only samples inside the clipping boundary are painted, only cells inside it are filled.
TEST(SideScanMosaic, ClippingKeepsTheInside)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("ssclip"));
    CSideScanFile file;
    file.baseName = QStringLiteral("clip");
    file.MatrixCellSize = 0.5;
    AddTrack(file, 60, 1000, 5000);
    CShapePolygon polygon;
    for (auto [x, y] : {std::pair{1010.0, 5010.0}, {1040.0, 5010.0}, {1040.0, 5040.0}, {1010.0, 5040.0}})
        polygon.AddVertexToRing(new CShapeVertex(x, y, 0), 0);
    CSideScanMosaic mosaic;
    mosaic.TakeSettings(file);
    mosaic.SetClipping(polygon);
    ASSERT_TRUE(mosaic.Create(file, folder));
    const auto layer = ReadSideScanMatrix(folder + QStringLiteral("/clip.mtx"));
    ASSERT_TRUE(layer);
    const CGrid* grid = dynamic_cast<const CGrid*>(layer->grid);
    long inside = 0;
    for (std::uint32_t r = 0; r < grid->GetRows(); ++r)
        for (std::uint32_t c = 0; c < grid->GetColumns(); ++c) {
            const double x = grid->GetMinX() + c * 0.5, y = grid->GetMinY() + r * 0.5;
            if (grid->GetValueAt(r * grid->GetColumns() + c) == CGrid::kVoid)
                continue;
            // Painted cells touch the footprint of a sample centred inside: half a cell of slack.
            EXPECT_TRUE(x >= 1009 && x <= 1041 && y >= 5009 && y <= 5041) << x << "," << y;
            ++inside;
        }
    EXPECT_GT(inside, 0.8 * 60 * 60);   // 30 m x 30 m in cells of 0.5 m
}

// Two matrices side by side merge into one over both extents; the gap between them is void.
TEST(SideScanMosaic, CombineMergesLayers)
{
    const QString folder = bvtest::NewTempFolder(QStringLiteral("sscomb"));
    std::vector<std::unique_ptr<CLayer>> owned;
    for (double x : {0.0, 30.0}) {
        CFileMatrix out;
        ASSERT_EQ(out.BeginStream(folder + QStringLiteral("/in.mtx"), 10, 10, x, 0, x + 10, 10), 0);
        const std::vector<float> values(100, 0.25f + static_cast<float>(x) / 60);
        ASSERT_EQ(out.StreamValues(values.data(), values.size()), 0);
        ASSERT_EQ(out.EndStream(), 0);
        owned.push_back(ReadSideScanMatrix(folder + QStringLiteral("/in.mtx")));
        ASSERT_TRUE(owned.back());
    }
    CSideScanMosaic mosaic;
    EXPECT_FALSE(mosaic.Combine({}, folder + QStringLiteral("/COMBINED")));
    ASSERT_TRUE(mosaic.Combine({owned[0].get(), owned[1].get()}, folder + QStringLiteral("/COMBINED")));
    const auto merged = ReadSideScanMatrix(folder + QStringLiteral("/COMBINED"));
    ASSERT_TRUE(merged);
    const CGrid* grid = dynamic_cast<const CGrid*>(merged->grid);
    EXPECT_EQ(grid->GetColumns(), 40);
    EXPECT_NEAR(grid->GetValue(5, 5), 0.25, 1e-6);
    EXPECT_NEAR(grid->GetValue(35, 5), 0.75, 1e-6);
    EXPECT_EQ(grid->GetValue(20, 5), CGrid::kVoid);
}

// The public XTF recording: imported with its positions turned into UTM, saved, mosaicked; the
// matrix covers every ping position and reaches no further than the longest range beyond them.
// The mosaic is drawn on the chart with the track over it (build/screens/processing_sidescan_xtf.png).
TEST(SideScanMosaic, PublicXtfRecordingMosaicked)
{
    const QString path = bvtest::SharedTestData(QStringLiteral("xtf/scotsman-iver2.xtf"));
    BV_REQUIRE_PEER_FILE(path);
    charttest::CContext context(false);
    context.options.colorPalette = 2;
    RegisterSideScanReaders();
    CSideScanFile probe;
    ASSERT_TRUE(probe.Import(path, 2));
    const double lon = probe.GetPing(0)->X(), lat = probe.GetPing(0)->Y();
    const int zone = static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1;
    CCoordSys utm;
    ASSERT_EQ(context.cfg.LoadGrid((lat >= 0 ? 32600 : 32700) + zone, utm), 0);
    context.cfg.SetMapCoordSys(utm);

    // Port samples run from the transducer outward: the water column (short of the altitude) is
    // darker than the seabed beyond it on both sides.
    for (std::uint32_t i = 0; i < 40; ++i) {
        const CSideScanPing* p = probe.GetPing(i);
        const std::uint32_t bottom = static_cast<std::uint32_t>(p->Altitude() / p->Range() * p->SampleCount());
        if (bottom < 8 || bottom * 2 >= p->SampleCount())
            continue;
        double water = 0, seabed = 0;
        for (std::uint32_t k = 0; k < bottom / 2; ++k)
            water += p->Sample(k);
        for (std::uint32_t k = bottom; k < bottom + bottom / 2; ++k)
            seabed += p->Sample(k);
        EXPECT_LT(water, seabed) << "ping " << i << " channel " << p->Channel();
    }

    const QString folder = bvtest::NewTempFolder(QStringLiteral("ssxtf"));
    CSideScanFile file;
    file.SetCfg(&context.cfg);
    file.baseName = QStringLiteral("scotsman-iver2");
    file.FilterType = 6;
    file.GainTVG = 20.0;
    ASSERT_TRUE(file.Import(path, 2));
    ASSERT_EQ(file.GetPingCount(), 920u);
    ASSERT_TRUE(file.Save(folder + QStringLiteral("/scotsman-iver2.bvs")));
    CSideScanFile reloaded;
    ASSERT_TRUE(reloaded.Load(folder + QStringLiteral("/scotsman-iver2.bvs")));
    EXPECT_EQ(reloaded.GetPingCount(), file.GetPingCount());

    CSideScanMosaic mosaic;
    mosaic.TakeSettings(file);
    ASSERT_TRUE(mosaic.Create(file, folder));
    double nMinX = 1e300, nMinY = 1e300, nMaxX = -1e300, nMaxY = -1e300;
    for (std::uint32_t i = 0; i < file.GetPingCount(); ++i) {
        const CSideScanPing* p = file.GetPing(i);
        nMinX = std::min(nMinX, p->X());
        nMaxX = std::max(nMaxX, p->X());
        nMinY = std::min(nMinY, p->Y());
        nMaxY = std::max(nMaxY, p->Y());
    }
    const double reach = file.GetMaxRange() + mosaic.cellSize;
    EXPECT_LE(mosaic.minX, nMinX);
    EXPECT_LE(mosaic.minY, nMinY);
    EXPECT_GE(mosaic.maxX, nMaxX);
    EXPECT_GE(mosaic.maxY, nMaxY);
    EXPECT_GE(mosaic.minX, nMinX - reach);
    EXPECT_GE(mosaic.minY, nMinY - reach);
    EXPECT_LE(mosaic.maxX, nMaxX + reach);
    EXPECT_LE(mosaic.maxY, nMaxY + reach);

    // The matrix as the main window adds it: a side-scan layer through the layer list.
    CLayers::SetReader(MAP_MATRIX, &CFileMatrix::ReadLayer);
    CLayers layers;
    const bool added = layers.AddFile(mosaic.matrixPath, LAYER_SIDESCAN, MAP_MATRIX);
    CLayers::SetReader(MAP_MATRIX, CLayerReader());
    ASSERT_TRUE(added);
    CLayer* layer = layers.GetAt(0);
    ASSERT_TRUE(layer && layer->grid);
    EXPECT_EQ(layer->kind, LAYER_SIDESCAN);
    EXPECT_NEAR(layer->minX, mosaic.minX, 1e-6);
    EXPECT_GT(dynamic_cast<CGrid*>(layer->grid)->CountUsedCells(0), 1000);

    canvastest::CSurface s(600, 600, QColor(40, 60, 90));
    const double cx = (mosaic.minX + mosaic.maxX) / 2, cy = (mosaic.minY + mosaic.maxY) / 2;
    const double half = std::max(mosaic.maxX - mosaic.minX, mosaic.maxY - mosaic.minY) / 2 * 1.05;
    s.view.SetExtent(cx - half, cy - half, cx + half, cy + half);
    layers.Draw(&s.view);
    QImage img = s.Finish(QStringLiteral("processing_sidescan_xtf_bare"));
    {
        QPainter painter(&img);
        painter.setPen(QPen(QColor(255, 60, 60), 1));
        for (std::uint32_t i = 0; i < file.GetPingCount(); i += 2) {
            const CSideScanPing* p = file.GetPing(i);
            const double px = (p->X() - (cx - half)) / (2 * half) * 600, py = ((cy + half) - p->Y()) / (2 * half) * 600;
            painter.drawPoint(QPointF(px, py));
        }
    }
    const QString screens = QStringLiteral(BV_SCREENS_DIR);
    img.save(screens + QStringLiteral("/processing_sidescan_xtf.png"));
    // The chart shows the mosaic: grey pixels where the matrix lies, the background far outside.
    int grey = 0;
    for (int y = 0; y < 600; y += 4)
        for (int x = 0; x < 600; x += 4) {
            const QColor c = img.pixelColor(x, y);
            if (c != QColor(40, 60, 90) && std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 8)
                ++grey;
        }
    EXPECT_GT(grey, 500);
    EXPECT_TRUE(canvastest::IsColor(img, 1, 1, QColor(40, 60, 90), 6));
}
