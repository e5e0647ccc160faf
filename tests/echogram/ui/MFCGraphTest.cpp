// The line graph as a user sees and handles it: the picture of axes, grid, tick labels and a known
// curve checked at pixels worked out from the layout rules; "NO DATA"; wheel zoom; tracking with
// its notifications; the selection rectangle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "EchoGramTestSupport.h"
#include "echogram/ui/MFCGraph.h"

using echotest::SaveScreen;

namespace {

// A graph of 454 x 224 pixels on 0..8 by 0..4 with 8 x and 4 y divisions and no titles or x tick
// labels. The y tick labels "0.00" .. "4.00" are narrower than 30 px, so their band is 30 px:
//   inner rectangle (2, 2, 450, 220);
//   plot left 2 + 30 + 5 = 37, top 2 + 0 + 5 = 7, width 450 - (30 + 20) = 400,
//   height 220 - (0 + 0 + 20 + 0) = 200: the plot spans x 37..437 and y 7..207;
//   one x unit is 50 px, one y unit is 50 px.
std::unique_ptr<CMFCGraph> KnownGraph()
{
    auto g = std::make_unique<CMFCGraph>();
    g->Create(QRect(0, 0, 454, 224), nullptr, 7);
    g->xDivisions = 8;
    g->yDivisions = 4;
    g->showXTickLabels = false;
    g->SetRangeX(0, 8);
    g->SetRangeY(0, 4);
    return g;
}

// Counts of pixels of a region whose colour passes the test.
template <typename F>
int Count(const QImage& image, int left, int top, int right, int bottom, F test)
{
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (test(image.pixelColor(x, y)))
                ++n;
    return n;
}

bool IsDark(const QColor& c)
{
    return c.red() < 128 && c.green() < 128 && c.blue() < 128;
}

bool IsRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 110 && c.blue() < 110;
}

// Half of a 1-px grey (211) line over the plot's white-to-yellow background.
bool IsGridHalf(const QColor& c)
{
    return c.red() >= 225 && c.red() <= 241 && c.green() >= 225 && c.green() <= 241;
}

void Wheel(QWidget* w, QPoint at, int delta)
{
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

void Leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(MFCGraph, AxesGridTicksAndAKnownCurveAtHandWorkedPixels)
{
    // Precondition of the hand-worked layout: the widest y label is narrower than the 30-px band.
    CCanvas probe;
    ASSERT_TRUE(probe.CreateCompatible(nullptr, 10, 10));
    float w = 0, h = 0;
    probe.MeasureText(probe.CreateTextFormat(QStringLiteral("Segoe UI"), 12.0f).get(), QStringLiteral("4.00"), w, h);
    ASSERT_LT(w, 30.0f);
    ASSERT_GT(h, 0.0f);

    // The straight line (0, 0) - (8, 4) in red, drawn as the x and y axes run each way. The
    // probe x 3.5, y 1.75: x at 37 + 3.5 * 50 = 212 (reversed 437 - 175 = 262); y at
    // 207 - 1.75 * 50 = 119.5 (reversed 7 + 87.5 = 94.5).
    const struct {
        bool xReversed, yReversed;
        int px, py;
        const char* name;
    } cases[] = {
        {false, false, 212, 119, "graph_known_curve"},
        {false, true, 212, 94, "graph_known_curve_depth_down"},
        {true, false, 262, 119, "graph_known_curve_x_reversed"},
    };
    for (const auto& c : cases) {
        auto g = KnownGraph();
        g->xReversed = c.xReversed;
        g->yReversed = c.yReversed;
        g->AddPoint(0, 0);
        g->AddPoint(8, 4);
        g->Redraw();
        const QImage img = g->Picture();
        SaveScreen(img, QLatin1String(c.name));
        const CRectF plot = g->PlotRect();
        EXPECT_FLOAT_EQ(plot.left, 37.0f);
        EXPECT_FLOAT_EQ(plot.top, 7.0f);
        EXPECT_FLOAT_EQ(plot.right, 437.0f);
        EXPECT_FLOAT_EQ(plot.bottom, 207.0f);

        // The curve passes through the probe; 10 px above and below there is no red.
        EXPECT_TRUE(IsRed(img.pixelColor(c.px, c.py))) << c.name << " " << img.pixelColor(c.px, c.py).name().toStdString();
        EXPECT_FALSE(IsRed(img.pixelColor(c.px, c.py - 10))) << c.name;
        EXPECT_FALSE(IsRed(img.pixelColor(c.px, c.py + 10))) << c.name;
        // Both ends: (0, 0) at the plot's bottom left, top left on the depth axis, bottom right
        // with x reversed; the curve's 1-px pen is clipped to the plot.
        const int endX = c.xReversed ? 435 : 39;
        const int endY = c.yReversed ? 8 : 205;
        EXPECT_GT(Count(img, endX - 2, endY - 2, endX + 2, endY + 2, IsRed), 0) << c.name;
    }

    auto g = KnownGraph();
    g->AddPoint(0, 0);
    g->AddPoint(8, 4);
    g->Redraw();
    const QImage img = g->Picture();
    // Background (224, 255, 255) outside the plot, below it and in the label band between labels.
    EXPECT_EQ(img.pixelColor(200, 215), QColor(224, 255, 255));
    EXPECT_EQ(img.pixelColor(5, 132), QColor(224, 255, 255));
    // The 1-px black frame on the client edge.
    EXPECT_LT(img.pixelColor(0, 132).red(), 160);
    EXPECT_LT(img.pixelColor(453, 132).red(), 160);
    // Plot background: white at the top to 0xFFFFA6 at the bottom; at (60, 30) the blue is
    // 255 - 89 * 23 / 200 = 244.8.
    const QColor bg = img.pixelColor(60, 30);
    EXPECT_EQ(bg.red(), 255);
    EXPECT_EQ(bg.green(), 255);
    EXPECT_NEAR(bg.blue(), 245, 2);
    EXPECT_NEAR(img.pixelColor(60, 205).blue(), 167, 3);
    // Vertical grid lines at x 37 + 50 k cover the columns either side of it by half; between two
    // lines there is none. Checked at y 40 (the curve crosses y 40 at x 371, 16 px from the
    // nearest line).
    for (int k = 1; k <= 7; ++k) {
        const int x = 37 + 50 * k;
        EXPECT_TRUE(IsGridHalf(img.pixelColor(x - 1, 40)) && IsGridHalf(img.pixelColor(x, 40)))
            << "x tick " << k << " " << img.pixelColor(x, 40).name().toStdString();
        EXPECT_EQ(img.pixelColor(x - 25, 40).red(), 255) << "between ticks " << k;
        EXPECT_EQ(img.pixelColor(x - 25, 40).green(), 255) << "between ticks " << k;
    }
    // Horizontal grid lines at y 207 - 50 k, checked at x 400 (the curve is at y 25.5 there).
    for (int k = 1; k <= 3; ++k) {
        const int y = 207 - 50 * k;
        EXPECT_TRUE(IsGridHalf(img.pixelColor(400, y - 1)) && IsGridHalf(img.pixelColor(400, y))) << "y tick " << k;
        EXPECT_EQ(img.pixelColor(400, y - 25).green(), 255);
    }
    // y tick labels right-aligned 5 px left of the plot (ending at x 32), centred on their
    // ticks: dark pixels in the band around y 107 and none halfway between two ticks.
    for (int k = 0; k <= 4; ++k) {
        const int y = 207 - 50 * k;
        const int top = std::max(2, y - static_cast<int>(h / 2));
        const int bottom = std::min(221, y + static_cast<int>(h / 2));
        EXPECT_GT(Count(img, 2, top, 32, bottom, IsDark), 10) << "label " << k;
        EXPECT_EQ(Count(img, 33, top + 2, 36, bottom - 2, IsDark), 0) << "label " << k << " runs into the plot";
    }
    EXPECT_EQ(Count(img, 2, 125, 34, 140, IsDark), 0);
    // No x tick labels were asked for: nothing dark under the plot.
    EXPECT_EQ(Count(img, 37, 209, 437, 221, IsDark), 0);
}

TEST(MFCGraph, TitlesAndXTickLabelsMakeRoomAroundThePlot)
{
    auto g = KnownGraph();
    g->title = QStringLiteral("Profile");
    g->xAxisTitle = QStringLiteral("Distance");
    g->yAxisTitle = QStringLiteral("Depth");
    g->showXTickLabels = true;
    g->AddPoint(0, 1);
    g->AddPoint(8, 3);
    g->Redraw();
    const QImage img = SaveScreen(g.get(), QStringLiteral("graph_titles"));
    // The y-axis title adds 20 px on the left: 2 + 30 + 5 + 20.
    EXPECT_FLOAT_EQ(g->PlotRect().left, 57.0f);
    // The title's band and the x labels' band take room above and below.
    EXPECT_GT(g->PlotRect().top, 7.0f + 10.0f);
    EXPECT_LT(g->PlotRect().bottom, 207.0f - 20.0f);
    // The title centred over the plot; the y-axis title in the 22-px band at the left edge.
    const CRectF plot = g->PlotRect();
    const int midX = static_cast<int>((plot.left + plot.right) / 2);
    EXPECT_GT(Count(g->Picture(), midX - 40, 3, midX + 40, static_cast<int>(plot.top) - 2, IsDark), 10);
    EXPECT_GT(Count(g->Picture(), 3, 60, 23, 160, IsDark), 10);
    EXPECT_EQ(Count(g->Picture(), 3, 3, 23, 40, IsDark), 0);
    // An x label runs downward from 5 px under its tick.
    const int tick4 = static_cast<int>(plot.left + (plot.right - plot.left) / 2);
    EXPECT_GT(Count(g->Picture(), tick4 - 8, static_cast<int>(plot.bottom) + 5, tick4 + 8,
                    static_cast<int>(plot.bottom) + 30, IsDark), 10);
    (void)img;
}

TEST(MFCGraph, EmptyGraphShowsNoDataInAFrameTenPixelsIn)
{
    for (bool plain : {false, true}) {
        CMFCGraph g;
        g.Create(QRect(0, 0, 300, 200), nullptr, 0);
        g.plain = plain;
        g.Redraw();
        const QImage img = g.Picture();
        SaveScreen(img, plain ? QStringLiteral("graph_no_data_plain") : QStringLiteral("graph_no_data"));
        EXPECT_EQ(img.pixelColor(5, 5), plain ? QColor(255, 255, 255) : QColor(224, 255, 255));
        // The frame's 1-px line is centred on x 10 and y 10.
        EXPECT_LT(img.pixelColor(10, 100).red(), 160);
        EXPECT_LT(img.pixelColor(150, 10).red(), 160);
        EXPECT_LT(img.pixelColor(290, 100).red(), 160);
        // "NO DATA" in the middle; no grid, labels or curve anywhere else in the plot.
        EXPECT_GT(Count(img, 60, 85, 240, 115, IsDark), 50);
        EXPECT_EQ(Count(img, 12, 12, 288, 70, [](const QColor& c) { return c.red() < 250; }), 0);
        EXPECT_EQ(Count(img, 2, 12, 8, 188, IsDark), 0);
    }
    // RemoveAll keeps the extent: a graph with a range and no points draws its grid, not "NO DATA".
    auto g = KnownGraph();
    g->AddPoint(1, 1);
    g->RemoveAll();
    g->Redraw();
    EXPECT_TRUE(IsGridHalf(g->Picture().pixelColor(86, 120)));
}

TEST(MFCGraph, RangesFittingAndTheWheel)
{
    auto g = KnownGraph();
    g->SetRangeX(10, 0);
    EXPECT_EQ(g->Extent().xMin, 0.0);
    EXPECT_EQ(g->Extent().xMax, 10.0);
    g->SetRangeX(0, 8);
    g->AddPoint(0.0, 1.2);
    g->AddPoint(8.0, 7.6);
    g->FitToData();
    EXPECT_EQ(g->Extent().yMin, 1.0);
    EXPECT_EQ(g->Extent().yMax, 8.0);
    g->yMargin = 0.5;
    g->FitToData();
    EXPECT_EQ(g->Extent().yMin, 0.0);
    EXPECT_EQ(g->Extent().yMax, 9.0);
    g->yMargin = 0;
    g->SetRangeY(0, 4);
    g->show();
    g->Redraw();

    // The pointer at the plot's centre (237, 107) is data (4, 2): each step in keeps three
    // quarters of both ranges about it.
    const QPoint centre(237, 107);
    Wheel(g.get(), centre, 120);
    EXPECT_EQ(g->ZoomLevel(), 1);
    EXPECT_DOUBLE_EQ(g->Extent().xMin, 1.0);
    EXPECT_DOUBLE_EQ(g->Extent().xMax, 7.0);
    EXPECT_DOUBLE_EQ(g->Extent().yMin, 0.5);
    EXPECT_DOUBLE_EQ(g->Extent().yMax, 3.5);
    for (int i = 2; i <= 12; ++i)
        Wheel(g.get(), centre, 120);
    EXPECT_EQ(g->ZoomLevel(), 12);
    const CGraphExtent deepest = g->Extent();
    SaveScreen(g->Picture(), QStringLiteral("graph_zoom_12"));
    Wheel(g.get(), centre, 120);   // the thirteenth is ignored
    EXPECT_EQ(g->ZoomLevel(), 12);
    EXPECT_DOUBLE_EQ(g->Extent().xMin, deepest.xMin);
    EXPECT_DOUBLE_EQ(g->Extent().xMax, deepest.xMax);
    for (int i = 11; i >= 1; --i)
        Wheel(g.get(), centre, -120);
    EXPECT_EQ(g->ZoomLevel(), 1);
    // Out of level 1: the data fitted again (x 0..8, y 1.2..7.6 rounded out to 1..8).
    Wheel(g.get(), centre, -120);
    EXPECT_EQ(g->ZoomLevel(), 0);
    EXPECT_EQ(g->Extent().xMin, 0.0);
    EXPECT_EQ(g->Extent().xMax, 8.0);
    EXPECT_EQ(g->Extent().yMin, 1.0);
    EXPECT_EQ(g->Extent().yMax, 8.0);

    // Only the axes with zoom on move.
    g->zoomY = false;
    g->SetRangeY(0, 4);
    Wheel(g.get(), centre, 120);
    EXPECT_EQ(g->ZoomLevel(), 1);
    EXPECT_DOUBLE_EQ(g->Extent().xMin, 1.0);
    EXPECT_EQ(g->Extent().yMin, 0.0);
    EXPECT_EQ(g->Extent().yMax, 4.0);
    // With both off the wheel does nothing.
    g->zoomX = false;
    Wheel(g.get(), centre, 120);
    EXPECT_EQ(g->ZoomLevel(), 1);
}

TEST(MFCGraph, TracksTheNearestPointAndNotifies)
{
    auto g = KnownGraph();
    for (int i = 0; i < 8; ++i)
        g->AddPoint(i + 0.3, (i + 0.3) * 0.5, 100 + i);
    g->show();
    g->Redraw();
    std::vector<NMGRAPH> sent;
    QObject::connect(g.get(), &CMFCGraph::Notify, [&](const NMGRAPH& nm) { sent.push_back(nm); });
    // x 3.2 is pixel 37 + 160 = 197; the nearest point is (3.3, 1.65) at (202, 124.5).
    const QPoint over(197, 60);
    auto everything = [&]() {
        QTest::mouseMove(g.get(), over);
        QTest::mousePress(g.get(), Qt::LeftButton, {}, over);
        QTest::mouseRelease(g.get(), Qt::LeftButton, {}, over);
        QTest::mousePress(g.get(), Qt::RightButton, {}, over);
        QTest::mouseRelease(g.get(), Qt::RightButton, {}, over);
        Wheel(g.get(), over, 120);
        Leave(g.get());
    };

    // Tracking off: never a notification.
    everything();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(g->TrackedPoint().has_value());
    g->SetRangeX(0, 8);   // back from the wheel's step
    g->SetRangeY(0, 4);
    g->Redraw();

    // A pointer one pixel off (the same position again would be no move): x 3.22.
    const QPoint near(198, 61);
    g->tracking = true;
    g->zoomX = g->zoomY = false;
    QTest::mouseMove(g.get(), near);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 1124u);
    EXPECT_EQ(sent[0].idFrom, 7);
    EXPECT_DOUBLE_EQ(sent[0].x, 3.3);
    EXPECT_DOUBLE_EQ(sent[0].y, 1.65);
    EXPECT_EQ(sent[0].user, 103u);
    // The crosshair through (202, 124.5): grey (128) over half of columns 201 and 202, and over
    // the whole of row 124.
    QImage img = g->Picture();
    SaveScreen(img, QStringLiteral("graph_crosshair"));
    EXPECT_NEAR(img.pixelColor(201, 60).red(), 191, 12);
    EXPECT_NEAR(img.pixelColor(202, 60).red(), 191, 12);
    EXPECT_NEAR(img.pixelColor(300, 124).green(), 128, 12);
    EXPECT_EQ(img.pixelColor(300, 127).green(), 255);
    EXPECT_EQ(img.pixelColor(207, 60).red(), 255);

    QTest::mousePress(g.get(), Qt::LeftButton, {}, near);
    QTest::mouseRelease(g.get(), Qt::LeftButton, {}, near);
    QTest::mousePress(g.get(), Qt::RightButton, {}, near);
    QTest::mouseRelease(g.get(), Qt::RightButton, {}, near);
    g->zoomX = g->zoomY = true;
    Wheel(g.get(), near, 120);
    Leave(g.get());
    std::vector<unsigned> codes;
    for (const NMGRAPH& nm : sent)
        codes.push_back(nm.code);
    EXPECT_EQ(codes, (std::vector<unsigned>{1124, 1125, 1126, 1128, 1129}));
    EXPECT_FALSE(g->TrackedPoint().has_value());
    // Nothing is tracked after the pointer left: a click tells nobody.
    QTest::mousePress(g.get(), Qt::LeftButton, {}, near);
    QTest::mouseRelease(g.get(), Qt::LeftButton, {}, near);
    EXPECT_EQ(sent.size(), 5u);

    // The search stops where distances grow: with x not ascending a nearer later point is missed.
    g->RemoveAll();
    g->SetRangeX(0, 8);
    g->SetRangeY(0, 4);
    for (double x : {1.0, 0.0, 3.0})
        g->AddPoint(x, 1.0, static_cast<std::uint32_t>(x));
    sent.clear();
    QTest::mouseMove(g.get(), QPoint(37 + 150, 60));   // x 3
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].x, 1.0);

    // RemoveAll and Redraw: an empty graph tracks nothing and draws no crosshair.
    g->RemoveAll();
    g->Redraw();
    sent.clear();
    QTest::mouseMove(g.get(), QPoint(240, 60));
    QTest::mouseMove(g.get(), over);
    EXPECT_TRUE(sent.empty());
    img = g->Picture();
    EXPECT_EQ(Count(img, 38, 20, 436, 50, [](const QColor& c) { return c.red() < 225; }), 0);
}

TEST(MFCGraph, RightDragDrawsTheSelectionRectangle)
{
    auto g = KnownGraph();
    g->selection = true;
    g->AddPoint(0, 0);
    g->AddPoint(8, 4);
    g->show();
    g->Redraw();
    QTest::mousePress(g.get(), Qt::RightButton, {}, QPoint(100, 40));
    QTest::mouseMove(g.get(), QPoint(110, 45));   // armed: the drag starts
    EXPECT_EQ(g->cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(g.get(), QPoint(200, 90));
    QTest::mouseRelease(g.get(), Qt::RightButton, {}, QPoint(200, 90));
    EXPECT_EQ(g->cursor().shape(), Qt::CrossCursor);
    QImage img = g->Picture();
    SaveScreen(img, QStringLiteral("graph_selection"));
    // Cyan at half opacity over the near-white plot: red about 128, green and blue high.
    const QColor inside = img.pixelColor(150, 65);
    EXPECT_NEAR(inside.red(), 128, 10);
    EXPECT_GT(inside.green(), 245);
    EXPECT_GT(inside.blue(), 235);
    EXPECT_EQ(img.pixelColor(150, 95).red(), 255);
    EXPECT_EQ(img.pixelColor(95, 65).red(), 255);
    // A left click clears it; the extent never follows the selection.
    QTest::mouseClick(g.get(), Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_EQ(g->Picture().pixelColor(150, 65).red(), 255);
    EXPECT_EQ(g->Extent().xMax, 8.0);
    // Plain mode never shows it.
    g->plain = true;
    QTest::mousePress(g.get(), Qt::RightButton, {}, QPoint(100, 40));
    QTest::mouseMove(g.get(), QPoint(110, 45));
    QTest::mouseMove(g.get(), QPoint(200, 90));
    QTest::mouseRelease(g.get(), Qt::RightButton, {}, QPoint(200, 90));
    EXPECT_EQ(g->Picture().pixelColor(150, 65).red(), 255);
}

// Points all at one whole depth fit to an extent of no height: the graph still draws its frame
// and grid and answers the pointer and the wheel (the curve itself has no place on such an axis).
TEST(MFCGraph, FlatSeriesFittedToAZeroHeightExtent)
{
    auto g = KnownGraph();
    for (int i = 0; i <= 8; ++i)
        g->AddPoint(i, 3.0);
    g->FitToData();
    EXPECT_EQ(g->Extent().yMin, 3.0);
    EXPECT_EQ(g->Extent().yMax, 3.0);
    g->show();
    g->Redraw();
    g->tracking = true;
    QTest::mouseMove(g.get(), QPoint(200, 100));
    Wheel(g.get(), QPoint(200, 100), 120);
    SaveScreen(g->Picture(), QStringLiteral("graph_flat"));
    EXPECT_TRUE(IsGridHalf(g->Picture().pixelColor(86, 120)));
    EXPECT_EQ(g->Picture().pixelColor(5, 5), QColor(224, 255, 255));
}
