// The line graph's arithmetic: fitting, wheel steps, tick values and labels, data to pixels.
#include <gtest/gtest.h>

#include "echogram/GraphScale.h"

TEST(GraphScale, FittingRoundsTheDepthsOutToWholeNumbers)
{
    const std::vector<CGraphPoint> a = {{0.5, 1.2, 0}, {2.0, 7.6, 0}};
    const std::vector<CGraphPoint> c = {{-1.5, 3.0, 0}};
    const std::vector<CGraphPoint> none;
    const struct {
        const std::vector<CGraphPoint>* s1;
        const std::vector<CGraphPoint>* s3;
        double xMargin, yMargin;
        double xMin, xMax, yMin, yMax;
    } cases[] = {
        {&a, &none, 0.0, 0.0, 0.5, 2.0, 1.0, 8.0},
        {&a, &none, 0.0, 0.5, 0.5, 2.0, 0.0, 9.0},
        {&a, &none, 0.25, 0.0, 0.25, 2.25, 1.0, 8.0},   // x is widened, never rounded
        {&none, &c, 0.0, 0.0, -1.5, -1.5, 3.0, 3.0},
        {&a, &c, 0.0, 0.0, -1.5, 2.0, 1.0, 8.0},         // every series counts
    };
    for (const auto& t : cases) {
        const CGraphExtent e = FitExtent({t.s1, &none, t.s3}, t.xMargin, t.yMargin);
        EXPECT_FALSE(e.IsEmpty());
        EXPECT_DOUBLE_EQ(e.xMin, t.xMin);
        EXPECT_DOUBLE_EQ(e.xMax, t.xMax);
        EXPECT_DOUBLE_EQ(e.yMin, t.yMin);
        EXPECT_DOUBLE_EQ(e.yMax, t.yMax);
    }
    // No points: the empty extent, whatever the margins.
    const CGraphExtent empty = FitExtent({&none, &none, &none}, 1.0, 1.0);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(CGraphExtent().IsEmpty());
}

TEST(GraphScale, WheelStepsAboutThePointer)
{
    // In: three quarters of the width about p; out: four thirds; one of each comes back.
    double lo = 0.0, hi = 8.0;
    ZoomAxisIn(lo, hi, 4.0);
    EXPECT_DOUBLE_EQ(lo, 1.0);
    EXPECT_DOUBLE_EQ(hi, 7.0);
    ZoomAxisOut(lo, hi, 4.0);
    EXPECT_DOUBLE_EQ(lo, 0.0);
    EXPECT_DOUBLE_EQ(hi, 8.0);
    // Off centre: the window is centred on the pointer's value, not kept around the old centre.
    lo = 0.0, hi = 8.0;
    ZoomAxisIn(lo, hi, 2.0);
    EXPECT_DOUBLE_EQ(lo, -1.0);
    EXPECT_DOUBLE_EQ(hi, 5.0);
    lo = 0.0, hi = 6.0;
    ZoomAxisOut(lo, hi, 1.0);
    EXPECT_DOUBLE_EQ(lo, -3.0);
    EXPECT_DOUBLE_EQ(hi, 5.0);
}

TEST(GraphScale, TickValuesAndLabels)
{
    const struct {
        double minimum, maximum, divisions;
        std::vector<double> ticks;
    } cases[] = {
        {0.0, 4.0, 4.0, {0.0, 1.0, 2.0, 3.0, 4.0}},
        {0.0, 500.0, 0.0, {}},                                  // no divisions: no ticks
        {0.0, 4.0, -2.0, {}},
        {3.0, 3.0, 5.0, {}},                                    // a step of 0
        {0.0, 10.0, 3.9995, {0.0, 2.5003125, 5.000625, 7.5009375, 10.00125}},   // 0.00125 above: kept
        {0.0, 10.0, 3.99, {0.0, 2.506265664160401, 5.012531328320802, 7.518796992481203}}, // 0.025: dropped
    };
    for (const auto& t : cases) {
        const std::vector<double> ticks = TickValues(t.minimum, t.maximum, t.divisions);
        ASSERT_EQ(ticks.size(), t.ticks.size()) << t.divisions;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], t.ticks[i], 1e-6);
    }
    EXPECT_EQ(TickLabel(3.14159), QStringLiteral("3.14"));
    EXPECT_EQ(TickLabel(10.0), QStringLiteral("10.00"));
    EXPECT_EQ(TickLabel(-0.125), QStringLiteral("-0.12"));
}

TEST(GraphScale, DataToPixelsBothWaysAndReversed)
{
    // Plot from x 37 over 400 px for 0..8, from y 7 over 200 px for 0..4.
    const struct {
        bool reversed;
        double x, px, y, py;
    } cases[] = {
        {false, 0.0, 37.0, 0.0, 207.0},
        {false, 3.5, 212.0, 1.75, 119.5},
        {false, 8.0, 437.0, 4.0, 7.0},
        {true, 0.0, 437.0, 0.0, 7.0},
        {true, 3.5, 262.0, 1.75, 94.5},
        {true, 8.0, 37.0, 4.0, 207.0},
    };
    for (const auto& t : cases) {
        EXPECT_DOUBLE_EQ(DataToPixelX(t.x, 0.0, 8.0, 37.0, 400.0, t.reversed), t.px);
        EXPECT_DOUBLE_EQ(DataToPixelY(t.y, 0.0, 4.0, 7.0, 200.0, t.reversed), t.py);
        EXPECT_DOUBLE_EQ(PixelToDataX(t.px, 0.0, 8.0, 37.0, 400.0, t.reversed), t.x);
        EXPECT_DOUBLE_EQ(PixelToDataY(t.py, 0.0, 4.0, 7.0, 200.0, t.reversed), t.y);
    }
}
