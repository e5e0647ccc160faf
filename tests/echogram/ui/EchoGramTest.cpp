// The echogram window: the column image and the window picture against values worked out by
// hand from the layout rules, zoom steps, the mouse reports, live columns, printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "EchoGramTestSupport.h"
#include "acquisition/BinRecord.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "echogram/ui/EchoGram.h"
#include "echogram/ui/EchoGramDetail.h"
#include "foundation/Configuration.h"

using echotest::Column;
using echotest::SaveScreen;

namespace {

// Palette 0 (yellow, red, black) worked out for an amplitude fraction f in 0..1.
QRgb Gold(double f)
{
    const double p = 2.0 * f;
    if (p < 1.0)
        return qRgb(255, static_cast<int>(255.0 * (1.0 - p)), 0);
    return qRgb(static_cast<int>(255.0 * (2.0 - p)), 0, 0);
}

// 300 pings at t = 1000 .. 1299, 100 samples over 20 m: pings 0..99 a uniform 32768, pings
// 200..299 a weak 1000 (below 5 %), the others rising; ping 150 falls from 65535 by 600 a sample.
struct Recorded {
    Recorded()
    {
        echogram.SetConfiguration(&config);
        echogram.Create(nullptr, QRect(0, 0, 600, 400));
        echogram.yLabels = false;
        echogram.yReversed = true;
        echogram.LoadPalette();
        for (int i = 0; i < 300; ++i) {
            if (i < 100)
                echogram.AddColumn(Column(1000 + i, 100, 20.0, [](int) { return 32768; }));
            else if (i >= 200)
                echogram.AddColumn(Column(1000 + i, 100, 20.0, [](int) { return 1000; }));
            else if (i == 150)
                echogram.AddColumn(Column(1000 + i, 100, 20.0, [](int k) { return 65535 - 600 * k; }));
            else
                echogram.AddColumn(Column(1000 + i, 100, 20.0, [](int k) { return 650 * k; }));
        }
        echogram.ZoomToExtents();
    }
    CConfiguration config;
    CEchoGram echogram;
};

} // namespace

TEST(EchoGram, ColumnImageAndWindowPixelsByHand)
{
    Recorded r;
    CEchoGram& e = r.echogram;
    EXPECT_EQ(e.xMin, 1000.0);
    EXPECT_EQ(e.xMax, 1299.0);
    EXPECT_EQ(e.yMin, 0.0);
    EXPECT_EQ(e.yMax, 20.0);
    const QImage image = e.ColumnImage();
    ASSERT_EQ(image.width(), 225); // 300 pings * 0.75
    ASSERT_EQ(image.height(), 500);

    // Ping 150 lands in column int(150 / 299 * 225) = 112; row r lies at r * 20 / 500 m, sample
    // index floor(depth / 0.2) = floor(r / 5), the mean of that sample and the next one. Rows
    // that fall exactly on a sample boundary (r a multiple of 5) may round either way: skipped.
    const int c = static_cast<int>(150.0 / 299.0 * 225.0);
    ASSERT_EQ(c, 112);
    for (int row = 0; row < 500; ++row) {
        if (row % 5 == 0)
            continue;
        const int index = row / 5;
        const QRgb pixel = image.pixel(c, row);
        if (index + 1 >= 100) {
            EXPECT_EQ(qAlpha(pixel), 0) << row;
            continue;
        }
        const int a = ((65535 - 600 * index) + (65535 - 600 * (index + 1))) / 2;
        EXPECT_EQ(pixel, Gold(a / 65535.0)) << row;
    }
    // The weak pings stay transparent.
    EXPECT_EQ(qAlpha(image.pixel(200, 100)), 0);

    // The window: no labels, no titles: the plot starts 2 + 5 px from the left, 2 + 10 px from the
    // top and is 600 - 4 - 20 = 576 px wide and 400 - 4 - 20 = 376 px high.
    EXPECT_EQ(e.PlotRect(), QRectF(7, 12, 576, 376));
    const QImage window = e.grab().toImage();
    SaveScreen(window, QStringLiteral("echogram_recorded"));
    // Amid the uniform block (pings 0..99, columns 0..74 of the image, x 7..199 on screen):
    // 32768 / 65535 is just past the middle of the palette: red 254.
    EXPECT_EQ(window.pixel(100, 180), qRgb(254, 0, 0));
    // Over the weak pings the plot gradient shows: white at the top to pale yellow at the bottom.
    const QRgb weak = window.pixel(500, 180);
    EXPECT_EQ(qRed(weak), 255);
    EXPECT_EQ(qGreen(weak), 255);
    EXPECT_GT(qBlue(weak), 166);
    EXPECT_LT(qBlue(weak), 255);
    // Outside the plot: the light cyan background.
    EXPECT_EQ(window.pixel(4, 200), qRgb(224, 255, 255));
}

namespace {

// One BIN record of channel 1 at a time of day: no draft, 80 two-byte samples, 65535 at sample
// 40 and 0 elsewhere, the window written by the one window writer in the block's unit.
QByteArray DelayedPing(quint32 timeOfDay, char unit, double start, double end)
{
    QByteArray h(58, '\0');
    auto be16 = [&h](int at, quint16 v) { h[at] = char(v >> 8); h[at + 1] = char(v); };
    h.replace(0, 8, "#HM8,1,M");
    h[7] = unit;
    for (int i = 0; i < 4; ++i)
        h[14 + i] = char(timeOfDay >> (24 - 8 * i));
    be16(50, 80);
    be16(52, 2);
    EXPECT_EQ(binrecord::PutWindow(reinterpret_cast<unsigned char*>(h.data()), start, end),
              unsigned(binrecord::kWindowAsGiven));
    QByteArray payload = h;
    for (int i = 0; i < 80; ++i) {
        const quint16 v = i == 40 ? 65535 : 0;
        payload.append(char(v >> 8));
        payload.append(char(v));
    }
    QByteArray prefix(26, '\0');
    prefix[0] = 1;
    prefix[2] = 3;
    const quint32 length = static_cast<quint32>(payload.size());
    for (int i = 0; i < 4; ++i)
        prefix[22 + i] = char(length >> (8 * i));
    return prefix + payload;
}

} // namespace

// A window that starts below the transducer, drawn in a project whose vertical unit is the
// block's or the other one: the echo of sample 40 lies half way down the window (60 of 20..100).
// Worked out by hand: row r of the 500-row column image lies at r x (depth range / 500); the
// pixel shows the mean of the samples k and k + 1 around its position in the window, so sample 40
// colours the rows whose position is in [39, 41): half of 65535, just under the middle of the
// palette (255, 0, 0); every other row stays transparent.
TEST(EchoGram, DelayedWindowsDrawTheirEchoesAtTheirDepth)
{
    struct Case {
        const char* what;
        char unit;
        double start, end; // the window in the block's unit
        int projectUnit;
        double depthRange; // drawn from 0, in the project's unit
        int firstRow, lastRow;
    };
    const Case cases[] = {
        // 60 ft = 18.288 m; positions 39..41 ft = 17.983..18.593 m, rows of 0.08 m: 225..232
        // (the block's start taken as metres put it at 25.24 m, row 315).
        {"feet 20..100 in a metre project", 'F', 20.0, 100.0, 9001, 40.0, 225, 232},
        // 60 m = 196.85 ft; 59..61 m = 193.57..200.13 ft, rows of 0.5 ft: 388..400 (not 174.04 ft).
        {"metres 20..100 in a foot project", 'M', 20.0, 100.0, 9002, 250.0, 388, 400},
        // 59.25..61.25 m in rows of 0.2 m: 297..306.
        {"centimetres 20.25..100.25 in a metre project", 'M', 20.25, 100.25, 9001, 100.0, 297, 306},
    };
    const QRgb echo = qRgb(255, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        CRawDataFile file;
        file.path = dir.filePath(QStringLiteral("RAW00001"));
        const double t0 = 1700000000.0;
        auto* depth = new CRawDataDepth;
        depth->time = t0;
        depth->flags = 2;
        file.AddRecord(depth);
        {
            QFile bin(dir.filePath(QStringLiteral("BIN00001")));
            ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
            bin.write(DelayedPing(36000000, c.unit, c.start, c.end) + DelayedPing(36001000, c.unit, c.start, c.end) +
                      DelayedPing(36002000, c.unit, c.start, c.end));
        }
        CConfiguration config;
        CEchoGram e;
        e.SetConfiguration(&config);
        e.SetRawDataFilesAvailable(true);
        e.SetVerticalUnit(c.projectUnit);
        e.Create(nullptr, QRect(0, 0, 600, 400));
        e.yLabels = false;
        e.yReversed = true;
        e.LoadPalette();
        ASSERT_TRUE(e.LoadFromBin(&file, 1));
        ASSERT_EQ(e.Columns().size(), 3u);
        e.SetDepthRange(0.0, c.depthRange);
        e.ZoomToExtents();
        e.Redraw();
        ASSERT_EQ(e.yMin, 0.0);
        ASSERT_EQ(e.yMax, c.depthRange);
        const QImage image = e.ColumnImage();
        ASSERT_EQ(image.height(), 500);
        ASSERT_EQ(image.width(), 200);
        // Pings at t0 and t0 + 1 of t0 .. t0 + 2 over 200 columns: columns 0 and 100.
        for (int column : {0, 100}) {
            for (int row = 0; row < 500; ++row) {
                const QRgb pixel = image.pixel(column, row);
                if (row >= c.firstRow && row <= c.lastRow)
                    EXPECT_EQ(pixel, echo) << "column " << column << " row " << row;
                else
                    EXPECT_EQ(qAlpha(pixel), 0) << "column " << column << " row " << row;
            }
        }
        const QImage window = e.grab().toImage();
        SaveScreen(window, QStringLiteral("echogram_delayed_%1").arg(&c - cases));
        // On screen the echo lies at its depth within the plot (the image scaled smoothly into it,
        // so a few units of the neighbours' colours may blend in); a tenth of the plot above and
        // below it the water column is not drawn.
        const QRectF plot = e.PlotRect();
        const double middle = (c.firstRow + c.lastRow + 1) / 2.0 / 500.0;
        const int x = static_cast<int>(plot.left() + 100.5 * plot.width() / 200.0);
        const QRgb shown = window.pixel(x, qRound(plot.top() + middle * plot.height()));
        EXPECT_GE(qRed(shown), 250);
        EXPECT_LE(qGreen(shown), 16);
        EXPECT_LE(qBlue(shown), 16);
        for (double away : {middle - 0.1, middle + 0.1}) {
            const QRgb water = window.pixel(x, qRound(plot.top() + away * plot.height()));
            EXPECT_GT(qGreen(water), 200) << away;
        }

        // The detail view of the same ping draws the echo's amplitude (half of full scale, dark
        // red from the zero line) at the same depth, and nothing a tenth of its height away.
        CEchoGramDetail detail;
        detail.Create(nullptr, QRect(0, 0, 100, 300));
        detail.SetData(0.0, 65535.0, 0.0, c.depthRange, e.Columns()[0].get());
        detail.Redraw();
        const QImage profile = detail.Picture();
        SaveScreen(profile, QStringLiteral("echogram_delayed_detail_%1").arg(&c - cases));
        const QRectF area = detail.PlotRect();
        const int px = qRound(area.left() + 0.25 * area.width());
        EXPECT_EQ(profile.pixel(px, qRound(area.top() + middle * area.height())), qRgb(139, 0, 0));
        for (double away : {middle - 0.1, middle + 0.1})
            EXPECT_NE(profile.pixel(px, qRound(area.top() + away * area.height())), qRgb(139, 0, 0)) << away;
    }
}

TEST(EchoGram, NoDataPanelAndZeroWidthExtents)
{
    CConfiguration config;
    CEchoGram e;
    e.SetConfiguration(&config);
    e.Create(nullptr, QRect(0, 0, 300, 200));
    e.Redraw();
    const QImage empty = e.Picture();
    SaveScreen(empty, QStringLiteral("echogram_nodata"));
    EXPECT_EQ(e.PlotRect(), QRectF(10, 10, 280, 180));
    EXPECT_EQ(empty.pixel(5, 100), qRgb(224, 255, 255));
    // The black outline 10 px in (antialiased over the pixels 9 and 10).
    EXPECT_LT(std::min(qRed(empty.pixel(9, 100)), qRed(empty.pixel(10, 100))), 150);

    // One ping at a whole second: the extent gets a width and the ping a column.
    e.LoadPalette();
    e.AddColumn(Column(5000.0, 100, 10.0, [](int) { return 65535; }));
    e.ZoomToExtents();
    EXPECT_EQ(e.xMin, 5000.0);
    EXPECT_EQ(e.xMax, 5001.0);
    EXPECT_EQ(qAlpha(e.ColumnImage().pixel(0, 10)), 255);
    // An extent set to no width by a caller draws no column and divides by nothing.
    e.SetExtentX(5000.0, 5000.0);
    e.Redraw();
    EXPECT_EQ(qAlpha(e.ColumnImage().pixel(0, 10)), 0);
    EXPECT_TRUE(std::isfinite(e.WorldToScreen(5000.0, 1.0).x()));
}

TEST(EchoGram, ZoomSteps)
{
    CConfiguration config;
    CEchoGram e;
    e.SetConfiguration(&config);
    e.Create(nullptr, QRect(0, 0, 600, 400));
    for (int i = 0; i < 1000; ++i)
        e.AddColumn(Column(i, 10, 10.0, [](int) { return 0; }));
    e.ZoomToExtents();
    int zoomed = 0;
    QObject::connect(&e, &CEchoGram::Notify, [&zoomed](const NMECHOGRAM& n) { zoomed += n.code == 1228; });
    // 1000 * 0.75 = 750 and 562.5 are above 500; 421.875 is not.
    EXPECT_TRUE(e.CanZoomIn());
    e.ZoomInCentre();
    EXPECT_TRUE(e.CanZoomIn());
    e.ZoomInCentre();
    EXPECT_FALSE(e.CanZoomIn());
    e.ZoomInCentre();
    EXPECT_EQ(e.zoomLevel, 2);
    EXPECT_EQ(zoomed, 2);
    EXPECT_NEAR(e.xMax - e.xMin, 999.0 * 0.75 * 0.75, 1e-9);
    // Zooming out from level 1 about the centre only widens by a third.
    e.ZoomOutCentre();
    EXPECT_EQ(e.zoomLevel, 1);
    e.ZoomOutCentre();
    EXPECT_EQ(e.zoomLevel, 0);
    EXPECT_NEAR(e.xMax - e.xMin, 999.0, 1e-9);
    // At level 0 zooming out falls back to the full extent.
    e.SetExtentX(100.5, 200.5);
    e.ZoomOutCentre();
    EXPECT_EQ(e.xMin, 0.0);
    EXPECT_EQ(e.xMax, 999.0);
    EXPECT_FALSE(e.CanZoomOut());
}

TEST(EchoGram, MouseReports)
{
    Recorded r;
    CEchoGram& e = r.echogram;
    e.selection = true;
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    std::vector<NMECHOGRAM> sent;
    QObject::connect(&e, &CEchoGram::Notify, [&sent](const NMECHOGRAM& n) { sent.push_back(n); });
    auto codes = [&sent]() {
        std::vector<unsigned> out;
        for (const auto& n : sent)
            out.push_back(n.code);
        return out;
    };
    // World of a window point: x = 1000 + (px - 7) * 299 / 576, y = (py - 12) * 20 / 376.
    auto wx = [](double px) { return 1000.0 + (px - 7.0) * 299.0 / 576.0; };
    auto wy = [](double py) { return (py - 12.0) * 20.0 / 376.0; };

    // Hover: the ping nearest in time, with its depth and itself.
    QTest::mouseMove(&e, QPoint(300, 200));
    ASSERT_EQ(codes(), std::vector<unsigned>{1224});
    const double hovered = std::round(wx(300));
    EXPECT_EQ(sent[0].value1, hovered);
    ASSERT_NE(e.HoverColumn(), nullptr);
    EXPECT_EQ(sent[0].pointer, e.HoverColumn());
    EXPECT_EQ(e.HoverColumn()->time, hovered);

    // A right click alone: 1226, no 1227.
    sent.clear();
    QTest::mousePress(&e, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseRelease(&e, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(codes(), std::vector<unsigned>{1226});

    // A right drag from (100, 100) to (200, 180): 1227 with the world corners.
    sent.clear();
    QTest::mousePress(&e, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&e, QPoint(150, 150));
    QTest::mouseMove(&e, QPoint(200, 180));
    SaveScreen(e.grab().toImage(), QStringLiteral("echogram_selection"));
    QTest::mouseRelease(&e, Qt::RightButton, Qt::NoModifier, QPoint(200, 180));
    ASSERT_FALSE(sent.empty());
    const NMECHOGRAM& box = sent.back();
    EXPECT_EQ(box.code, 1227u);
    EXPECT_NEAR(box.value1, wx(100), 1e-6);
    EXPECT_NEAR(box.value2, wx(200), 1e-6);
    EXPECT_NEAR(box.value3, wy(100), 1e-6);
    EXPECT_NEAR(box.value4, wy(180), 1e-6);

    // Leaving the window.
    sent.clear();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&e, &leave);
    EXPECT_EQ(codes(), std::vector<unsigned>{1229});
    EXPECT_EQ(e.HoverColumn(), nullptr);

    // Pick mode: a left click reports the 20 px box around the cursor in world units.
    e.pickMode = true;
    QTest::mouseMove(&e, QPoint(305, 200));
    QTest::mouseMove(&e, QPoint(300, 200));
    sent.clear();
    QTest::mouseClick(&e, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    ASSERT_EQ(codes(), (std::vector<unsigned>{1225, 1232}));
    EXPECT_NEAR(sent[0].value1, wx(300), 1e-6);
    EXPECT_NEAR(sent[0].value2, wy(200), 1e-6);
    EXPECT_NEAR(sent[1].value1, wx(290), 1e-6);
    EXPECT_NEAR(sent[1].value2, wx(310), 1e-6);
    EXPECT_NEAR(sent[1].value3, wy(190), 1e-6);
    EXPECT_NEAR(sent[1].value4, wy(210), 1e-6);
    // The right button ends pick mode.
    sent.clear();
    QTest::mouseClick(&e, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
    EXPECT_EQ(codes().back(), 1231u);
    EXPECT_FALSE(e.pickMode);
}

TEST(EchoGram, LiveRing)
{
    CConfiguration config;
    CEchoGram e;
    e.SetConfiguration(&config);
    e.Create(nullptr, QRect(0, 0, 400, 300));
    CEchoGramDetail detail;
    detail.Create(nullptr, QRect(0, 0, 100, 300));
    e.detail = &detail;
    e.live = true;
    e.SetExtentY(0, 25);
    e.AddColumn(Column(0, 100, 25.0, [](int) { return 40000; }));
    ASSERT_EQ(e.Columns().size(), 1000u);
    for (int i = 0; i < 999; ++i) {
        EXPECT_EQ(e.Columns()[i]->depth, -9999.0);
        EXPECT_EQ(e.Columns()[i]->count, 0u);
    }
    EXPECT_EQ(e.Columns().back()->time, 1000.0);
    EXPECT_EQ(e.xMin, 0.0);
    EXPECT_EQ(e.xMax, 1000.0);
    EXPECT_EQ(detail.column, e.Columns().back().get());
    EXPECT_EQ(detail.xMax, 66000.0);
    e.AddColumn(Column(0, 100, 25.0, [](int) { return 40000; }));
    EXPECT_EQ(e.Columns().size(), 1000u);
    EXPECT_EQ(e.xMin, 1.0);
    EXPECT_EQ(e.xMax, 1001.0);
    // Hovering sends nothing and draws no crosshair; the wheel does nothing.
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.Redraw();
    int sent = 0;
    QObject::connect(&e, &CEchoGram::Notify, [&sent](const NMECHOGRAM&) { ++sent; });
    QTest::mouseMove(&e, QPoint(200, 150));
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(e.HoverColumn(), nullptr);
    SaveScreen(e.grab().toImage(), QStringLiteral("echogram_live"));
    // Clearing the echogram leaves the detail window without a column.
    e.RemoveAll();
    EXPECT_EQ(detail.column, nullptr);
}

TEST(EchoGram, PrintAndRenderIntoADevice)
{
    bvtest::CLogCapture services;
    Recorded r;
    CEchoGram fresh;
    fresh.SetConfiguration(&r.config);
    fresh.Create(nullptr, QRect(0, 0, 200, 100));
    QImage page(400, 300, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    fresh.Print(&page, 0, 0, 200, 100);
    ASSERT_EQ(services.Texts().size(), 1);
    EXPECT_EQ(services.Texts()[0], QStringLiteral("[Echogram] Failed to print echogram, echogram image was not in cache."));
    EXPECT_EQ(page.pixel(50, 50), qRgb(255, 255, 255));

    // The frame scaled to half size at (100, 50): its background corner lands there.
    r.echogram.Print(&page, 100, 50, 300, 200);
    SaveScreen(page, QStringLiteral("echogram_print"));
    EXPECT_EQ(page.pixel(50, 50), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(101, 150), qRgb(224, 255, 255));
    // Half of the uniform block's point (100, 180): (150, 140).
    EXPECT_EQ(page.pixel(150, 140), qRgb(254, 0, 0));

    // A window that already has a canvas cannot be bound to a device; a window-less one can.
    QImage device(600, 400, QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(r.echogram.RenderToDC(&device, QRect(0, 0, 600, 400)));
    CEchoGram exporter;
    exporter.SetConfiguration(&r.config);
    exporter.LoadPalette();
    exporter.yLabels = false;
    exporter.yReversed = true;
    for (const auto& c : r.echogram.Columns()) {
        auto copy = Column(c->time, c->count, c->range, [&c](int k) { return c->Samples()[k]; });
        exporter.AddColumn(std::move(copy));
    }
    ASSERT_TRUE(exporter.RenderToDC(&device, QRect(0, 0, 600, 400)));
    exporter.ZoomToExtents();
    SaveScreen(device, QStringLiteral("echogram_export"));
    EXPECT_EQ(device.pixel(100, 180), qRgb(254, 0, 0));
    EXPECT_EQ(device.pixel(4, 200), qRgb(224, 255, 255));
}

TEST(EchoGramDetail, ProfileReachesTheEdgeAndStartsAtTheZeroLine)
{
    CEchoGramDetail d;
    d.Create(nullptr, QRect(0, 0, 100, 300));
    d.Redraw();
    SaveScreen(d.Picture(), QStringLiteral("echogram_detail_nodata"));
    // 500 full-scale samples over 25 m. Plot: (2 + 15, 2 + 10), 96 - 30 = 66 wide, 296 - 20 = 276 high.
    auto column = Column(0, 500, 25.0, [](int) { return 65535; });
    d.SetData(0.0, 65535.0, 0.0, 25.0, column.get());
    d.Redraw();
    const QImage full = d.Picture();
    SaveScreen(full, QStringLiteral("echogram_detail_full"));
    EXPECT_EQ(d.PlotRect(), QRectF(17, 12, 66, 276));
    EXPECT_EQ(full.pixel(50, 150), qRgb(139, 0, 0));
    EXPECT_EQ(full.pixel(82, 150), qRgb(139, 0, 0)); // 65535 reaches the right edge (x 83)
    EXPECT_NE(full.pixel(86, 150), qRgb(139, 0, 0));
    // The hover range -5000 .. 70000 puts the zero line 5000 / 75000 of 66 px in: x 21.4.
    d.SetData(-5000.0, 70000.0, 0.0, 25.0, column.get());
    d.Redraw();
    const QImage hover = d.Picture();
    SaveScreen(hover, QStringLiteral("echogram_detail_hover"));
    EXPECT_NE(hover.pixel(19, 150), qRgb(139, 0, 0));
    EXPECT_EQ(hover.pixel(30, 150), qRgb(139, 0, 0));
    // A silent column: grid only.
    auto silent = Column(0, 500, 25.0, [](int) { return 0; });
    d.SetData(0.0, 65535.0, 0.0, 25.0, silent.get());
    d.Redraw();
    EXPECT_NE(d.Picture().pixel(50, 150), qRgb(139, 0, 0));
}
