// The sounding echogram window on a small project: two sounding sets, the first made from a RAW
// file whose BIN file holds high and low frequency pings and, after its 200th record, sub-bottom
// pings. The reduced depths are drawn above the water column on the same time axis.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

#include "EchoGramTestSupport.h"
#include "acquisition/RawDataAnnotation.h"
#include "acquisition/RawDataDepth.h"
#include "acquisition/RawDataFile.h"
#include "acquisition/RawDataFiles.h"
#include "acquisition/RawFileTestSupport.h"
#include "echogram/EchoBin.h"
#include "echogram/ui/DialogProfile.h"
#include "echogram/ui/EchoGram.h"
#include "foundation/Configuration.h"
#include "foundation/DisplaySettings.h"
#include "project/Soundings.h"
#include "support/TestSupport.h"

namespace {

// One BIN record: 20 m range, 100 samples of 2 bytes, weak above sample 40 (8 m), strong below.
QByteArray ProfilePing(char channel, quint32 timeOfDay)
{
    QByteArray h(58, '\0');
    h.replace(0, 8, "#HM8,1,M");
    h[5] = channel;
    for (int i = 0; i < 4; ++i)
        h[14 + i] = char(timeOfDay >> (24 - 8 * i));
    h[37] = 20;
    h[51] = 100;
    h[53] = 2;
    QByteArray payload = h;
    for (int i = 0; i < 100; ++i) {
        const quint16 v = i < 40 ? 300 : 50000;
        payload.append(char(v >> 8));
        payload.append(char(v));
    }
    QByteArray prefix(26, '\0');
    prefix[0] = 1;
    const quint32 length = static_cast<quint32>(payload.size());
    std::memcpy(prefix.data() + 22, &length, 4);
    return prefix + payload;
}

bool IsRgb(const QImage& image, QPointF at, int r, int g, int b)
{
    // The line is 2 pixels wide: one of the pixels around the worked-out point carries it.
    for (int dy = -1; dy <= 1; ++dy) {
        const QColor c = image.pixelColor(qRound(at.x()), qRound(at.y()) + dy);
        if (std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 && std::abs(c.blue() - b) < 40)
            return true;
    }
    return false;
}

class ProfileWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString folder = bvtest::NewTempFolder(QStringLiteral("profile"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/RawData")));
        const QString raw = folder + QStringLiteral("/RawData/RAW00007.RAW");
        {
            CRawDataFile file;
            for (int i = 0; i < 7; ++i) {
                auto* d = new CRawDataDepth;
                d->time = t0 + 2.0 + i;
                d->flags = 3;
                d->depthLo = 9.0;
                d->depthHi = 8.0;
                file.AddRecord(d);
            }
            auto* note = new CRawDataAnnotation;
            note->time = t0 + 4.0;
            note->label = QStringLiteral("Buoy");
            file.AddRecord(note);
            ASSERT_EQ(file.Save(&raw), 0);
        }
        // Pings every 0.1 s: high and low frequency from t0+2 to t0+8 (122 records), then low
        // frequency only (80 records), then sub-bottom after the 200th record.
        QFile bin(BinPathOfRawFile(raw));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        for (int k = 0; k <= 60; ++k) {
            bin.write(ProfilePing('1', 36000000 + 100 * k));
            bin.write(ProfilePing('2', 36000000 + 100 * k));
        }
        for (int k = 61; k <= 140; ++k)
            bin.write(ProfilePing('2', 36000000 + 100 * k));
        for (int k = 141; k <= 150; ++k)
            bin.write(ProfilePing('5', 36000000 + 100 * k));
        bin.close();
        auto* file = new CRawDataFile;
        file->path = raw;
        ASSERT_EQ(file->Load(), 0);
        file->name = QStringLiteral("RAW00007");
        files.Add(file);

        // Set 1: reduced high depths 6.0 .. 10.0 m over t0 .. t0+10, low depths 9.0 m; record 5
        // has a high frequency density. Set 2: elevations (tide), no raw data file.
        first = new CSounding;
        first->name = QStringLiteral("SNDG00001");
        first->source = QStringLiteral("RAW00007");
        for (int i = 0; i <= 10; ++i) {
            auto* r = new CSoundingRecord;
            r->time = t0 + i;
            r->depthHi = 6.0 + 0.4 * i;
            r->depthLo = 9.0;
            if (i == 5)
                r->densityHi = 1.85;
            first->AddRecord(r);
        }
        second = new CSounding;
        second->name = QStringLiteral("SNDG00002");
        for (int i = 0; i <= 4; ++i) {
            auto* r = new CSoundingRecord;
            r->time = t0 + i;
            r->depthHi = 3.0;
            r->tide = 1.0;
            second->AddRecord(r);
        }
        soundings.Add(first);
        soundings.Add(second);
    }

    bvtest::CInstalledHost host;
    bvtest::CLogCapture services;
    CConfiguration config; // the default echogram settings and palette
    CRawDataFiles files;
    CSoundings soundings;
    CSounding* first = nullptr;
    CSounding* second = nullptr;
    const double t0 = 1700000000.0;
};

TEST_F(ProfileWindow, ProfileLineLiesOverTheWaterColumnOnOneTimeAxis)
{
    CDialogProfile d(first, nullptr, &soundings, &files, &config, 9001);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_TRUE(bvtest::PumpUntil([&] { return d.WaterColumn()->Picture().size() == d.WaterColumn()->size(); }, 10000));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Sounding Echogram Window"));
    EXPECT_EQ(d.RawDataFile(), files.FindByName(QStringLiteral("RAW00007")));
    // Sub-bottom pings after the 200th record are not offered.
    EXPECT_EQ(d.Channels(), (std::set<int>{1, 2}));
    EXPECT_EQ(d.Channel(), 1);
    CEchoGram* profile = d.Profile();
    CEchoGram* water = d.WaterColumn();
    EXPECT_EQ(profile->chartTitle, QStringLiteral("SNDG00001 - Echogram (Depth vs Time)"));
    EXPECT_EQ(water->chartTitle, QStringLiteral("SNDG00001 - High Frequency Echogram"));
    EXPECT_TRUE(profile->yReversed);
    EXPECT_EQ(profile->SeriesA().size(), 11u);
    EXPECT_EQ(profile->SeriesB().size(), 11u);
    EXPECT_EQ(water->Columns().size(), 61u);
    EXPECT_EQ(d.ReadOutText(CDialogProfile::kHighReadOut), QStringLiteral("N/A"));
    auto* list = d.findChild<QComboBox*>(QStringLiteral("soundings"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), QStringLiteral("SNDG00001"));

    // Extents: time t0 .. t0+10 on both, depth 6 .. 10 above, 0 .. 20 (the range) below.
    EXPECT_DOUBLE_EQ(profile->xMin, t0);
    EXPECT_DOUBLE_EQ(profile->xMax, t0 + 10.0);
    EXPECT_DOUBLE_EQ(profile->yMin, 6.0);
    EXPECT_DOUBLE_EQ(profile->yMax, 10.0);
    EXPECT_DOUBLE_EQ(water->xMin, t0);
    EXPECT_DOUBLE_EQ(water->xMax, t0 + 10.0);
    EXPECT_DOUBLE_EQ(water->yMax, 20.0);

    // Pixels worked out from each plot rectangle: x = left + (t - t0) / 10 * width, depth down.
    const QImage top = profile->Picture();
    const QRectF pt = profile->PlotRect();
    auto topAt = [&](double s, double depth) {
        return QPointF(pt.left() + s / 10.0 * pt.width(), pt.top() + (depth - 6.0) / 4.0 * pt.height());
    };
    // The high frequency line (red) at 2.5 s is 7.0 m; the low one (green) stays at 9.0 m.
    EXPECT_TRUE(IsRgb(top, topAt(2.5, 7.0), 255, 0, 0));
    EXPECT_TRUE(IsRgb(top, topAt(7.5, 9.0), 0, 128, 0));
    EXPECT_FALSE(IsRgb(top, topAt(7.5, 7.0), 255, 0, 0));

    // Below: pings from t0+2 to t0+8 only; the strong bottom below 8 m is dark red, the weak
    // water above it is not drawn over the background.
    const QImage bottom = water->Picture();
    const QRectF pb = water->PlotRect();
    auto rowOf = [&](double depth) { return qRound(pb.top() + (depth - water->yMin) / (water->yMax - water->yMin) * pb.height()); };
    auto echoSpan = [&](int y) {
        int first = -1, last = -1;
        for (int x = qRound(pb.left()); x < qRound(pb.right()); ++x) {
            const QColor c = bottom.pixelColor(x, y);
            if (c.red() > 100 && c.green() < 110 && c.blue() < 110) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return std::make_pair(first, last);
    };
    const auto [from, to] = echoSpan(rowOf(14.0));
    EXPECT_NEAR(from, pb.left() + 0.2 * pb.width(), 3.0);
    EXPECT_NEAR(to, pb.left() + 0.8 * pb.width(), 6.0);
    EXPECT_EQ(echoSpan(rowOf(4.0)).first, -1);
    // The profile's red line at t0+2.25 s (6.9 m) lies over the pings, on the same x as below.
    EXPECT_TRUE(IsRgb(top, topAt(2.25, 6.9), 255, 0, 0));
    EXPECT_NEAR(profile->WorldToScreen(t0 + 2.0, 6.8).x(), water->WorldToScreen(t0 + 2.0, 14.0).x(), 1.0);
    echotest::SaveScreen(d.grab().toImage(), QStringLiteral("sounding_echogram_window"));

    // The pointer over record 5 shows its depths and density and picks the ping of its time.
    QWindow* window = d.windowHandle();
    const QPoint over = profile->mapTo(&d, profile->WorldToScreen(t0 + 5.0, 8.0).toPoint());
    QTest::mouseMove(window, over + QPoint(4, 0));
    QTest::mouseMove(window, over);
    EXPECT_EQ(d.ReadOutText(CDialogProfile::kHighReadOut), QStringLiteral("HF: 8.000 / 1.85 gcc"));
    EXPECT_EQ(d.ReadOutText(CDialogProfile::kLowReadOut), QStringLiteral("LF: 9.000"));
    ASSERT_NE(water->HoverColumn(), nullptr);
    EXPECT_NEAR(water->HoverColumn()->time, t0 + 5.0, 1e-6);

    // Zooming the profile in with the toolbar takes the water column to the same time range.
    QToolBar* bar = d.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->widgetForAction(d.Action(CDialogProfile::kZoomOut))->isEnabled());
    QTest::mouseClick(bar->widgetForAction(d.Action(CDialogProfile::kZoomIn)), Qt::LeftButton);
    EXPECT_LT(profile->xMax - profile->xMin, 10.0);
    EXPECT_DOUBLE_EQ(water->xMin, profile->xMin);
    EXPECT_DOUBLE_EQ(water->xMax, profile->xMax);
    EXPECT_TRUE(bar->widgetForAction(d.Action(CDialogProfile::kZoomOut))->isEnabled());
    QTest::keyClick(&d, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(water->xMin, profile->xMin);
    QTest::keyClick(&d, Qt::Key_F5);
    EXPECT_DOUBLE_EQ(profile->xMin, t0);
    EXPECT_DOUBLE_EQ(water->xMax, t0 + 10.0);

    // Frequency: the low frequency pings, same time axis.
    QTest::mouseClick(bar->widgetForAction(d.Action(CDialogProfile::kFrequency)), Qt::LeftButton);
    EXPECT_EQ(d.Channel(), 2);
    EXPECT_EQ(water->chartTitle, QStringLiteral("SNDG00001 - Low Frequency Echogram"));
    EXPECT_EQ(water->Columns().size(), 141u);
    EXPECT_DOUBLE_EQ(water->xMax, t0 + 10.0);
}

TEST_F(ProfileWindow, PageKeysWalkTheSoundingsAndTideGivesElevations)
{
    CDialogProfile d(first, nullptr, &soundings, &files, &config, 9001);
    QString exported;
    d.openExport = [&exported](const QString& name) { exported = name; };
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* list = d.findChild<QComboBox*>(QStringLiteral("soundings"));
    QTest::keyClick(&d, Qt::Key_PageDown);
    EXPECT_EQ(d.Sounding(), second);
    EXPECT_EQ(list->currentText(), QStringLiteral("SNDG00002"));
    EXPECT_EQ(d.Profile()->chartTitle, QStringLiteral("SNDG00002 - Echogram (Elevation vs Time)"));
    EXPECT_FALSE(d.Profile()->yReversed);
    // Elevation = tide - depth = 1 - 3.
    ASSERT_EQ(d.Profile()->SeriesA().size(), 5u);
    EXPECT_DOUBLE_EQ(d.Profile()->SeriesA()[0].y, -2.0);
    EXPECT_TRUE(d.Profile()->SeriesB().empty());
    // No raw data file: an empty water column.
    EXPECT_TRUE(d.WaterColumn()->Columns().empty());
    EXPECT_EQ(d.RawDataFile(), nullptr);
    // Page Down on the last sounding changes nothing.
    QTest::keyClick(&d, Qt::Key_PageDown);
    EXPECT_EQ(d.Sounding(), second);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("previous")), Qt::LeftButton);
    EXPECT_EQ(d.Sounding(), first);
    EXPECT_EQ(d.WaterColumn()->Columns().size(), 61u);
    EXPECT_TRUE(d.Profile()->yReversed);
    QTest::mouseClick(d.findChild<QToolBar*>()->widgetForAction(d.Action(CDialogProfile::kExport)), Qt::LeftButton);
    EXPECT_EQ(exported, QStringLiteral("SNDG00001"));
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("done")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ProfileWindow, ColorsFixTheDepthRangeAndPicturesFollowTheSize)
{
    CDialogProfile d(first, nullptr, &soundings, &files, &config, 9001);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QToolBar* bar = d.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(d.WaterColumn()->yMax, 20.0);
    // The pictures follow the window's size.
    d.resize(1400, 900);
    ASSERT_TRUE(bvtest::PumpUntil([&] {
        for (CEchoGram* echo : {d.Profile(), d.WaterColumn()})
            if (echo->width() <= 1200 || echo->Picture().size() != echo->size())
                return false;
        return true;
    }, 10000));
    for (CEchoGram* echo : {d.Profile(), d.WaterColumn()}) {
        EXPECT_GT(echo->width(), 1200);
        EXPECT_EQ(echo->Picture().size(), echo->size());
    }
    // Cancelled settings change nothing; accepted ones with a fixed range 5 .. 15 m apply it.
    d.chooseSettings = [] { return false; };
    QTest::mouseClick(bar->widgetForAction(d.Action(CDialogProfile::kColors)), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(d.WaterColumn()->yMax, 20.0);
    d.chooseSettings = [this] {
        CEchoGramSettings s;
        config.GetEchoGram(s);
        s.rangeAuto = 0;
        s.rangeMin = 5.0;
        s.rangeMax = 15.0;
        s.digitizedDepthAsPoints = 1;
        config.SetEchoGram(s);
        return true;
    };
    QTest::mouseClick(bar->widgetForAction(d.Action(CDialogProfile::kColors)), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(d.WaterColumn()->yMin, 5.0);
    EXPECT_DOUBLE_EQ(d.WaterColumn()->yMax, 15.0);
    EXPECT_TRUE(d.Profile()->pointsMode);
    EXPECT_TRUE(d.WaterColumn()->pointsMode);
    // The profile keeps its own depths.
    EXPECT_DOUBLE_EQ(d.Profile()->yMax, 10.0);
}

TEST_F(ProfileWindow, PrintsBothEchogramsOnOneLandscapePage)
{
    BV_REQUIRE_PEER("pdftoppm");
    CDialogProfile d(first, nullptr, &soundings, &files, &config, 9001);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QString folder = bvtest::NewTempFolder(QStringLiteral("profileprint"));
    const QString pdf = folder + QStringLiteral("/print.pdf");
    d.choosePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    };
    QTest::mouseClick(d.findChild<QToolBar*>()->widgetForAction(d.Action(CDialogProfile::kPrint)), Qt::LeftButton);
    int exitCode = -1;
    bvtest::RunProgram(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf, folder + QStringLiteral("/page")},
                       {}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    const QStringList pages = QDir(folder).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pages.size(), 1) << "one page";
    const QImage page(folder + QLatin1Char('/') + pages[0]);
    ASSERT_GT(page.width(), page.height()) << "landscape";
    echotest::SaveScreen(page, QStringLiteral("sounding_echogram_print"));
    // The profile's bright red line in the upper 3 .. 45 % of the page, the dark red echoes in the
    // lower 49 .. 91 % (above, only the line's smoothed edge comes near their colour).
    auto count = [&](double from, double to, bool dark) {
        int n = 0;
        for (int y = int(page.height() * from); y < int(page.height() * to); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                const bool red = c.green() < 90 && c.blue() < 90;
                if (red && (dark ? c.red() > 90 && c.red() < 200 : c.red() > 220))
                    ++n;
            }
        return n;
    };
    EXPECT_GT(count(0.03, 0.45, false), 20);
    const int echoes = count(0.49, 0.91, true);
    EXPECT_GT(echoes, 500);
    EXPECT_LT(count(0.03, 0.45, true), echoes / 20);
}

} // namespace
