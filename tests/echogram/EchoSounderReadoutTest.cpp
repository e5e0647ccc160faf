// The echosounder display's values: the read-outs from a vessel's live state, their shared format
// and the 500-sample history with the depth range its graph takes.
#include <gtest/gtest.h>

#include "acquisition/GlobalData.h"
#include "echogram/EchoSounderReadout.h"

TEST(EchoSounderReadout, OneFormatForAllFourByTheLargestValue)
{
    const struct {
        double largest;
        const char* format;
    } formats[] = {{0.0, "%3.2lf"}, {9.99, "%3.2lf"}, {10.0, "%04.1lf"}, {99.99, "%04.1lf"}, {100.0, "%04.0lf"},
                   {1234.0, "%04.0lf"}};
    for (const auto& f : formats)
        EXPECT_STREQ(CEchoSounderReadout::Format(f.largest), f.format) << f.largest;

    const struct {
        double low;
        bool lowValid;
        double high;
        bool highValid;
        double tide;
        double corrected;
        const char* texts[4];   // low, high, tide, corrected
    } cases[] = {
        {9.99, true, 5.0, true, 0.0, 5.0, {"9.99", "5.00", "0.00", "5.00"}},
        // With a tide the corrected value is the bottom elevation tide - depth; the largest value
        // (the depth, 10) picks one decimal for all four.
        {0.0, false, 10.0, true, 1.2, -8.8, {"00.0", "10.0", "01.2", "-8.8"}},
        // Tide 0: the corrected value is the depth itself.
        {0.0, false, 10.0, true, 0.0, 10.0, {"00.0", "10.0", "00.0", "10.0"}},
        // Below 10 a negative elevation keeps its two decimals.
        {3.0, true, 4.5, true, 1.2, -3.3, {"3.00", "4.50", "1.20", "-3.30"}},
        // Without a valid high-frequency depth high, tide and corrected are 0, tide or not.
        {12.5, true, 7.0, false, 1.2, 0.0, {"12.5", "00.0", "00.0", "00.0"}},
        // An invalid low-frequency depth shows 0.
        {55.0, false, 123.4, true, 0.0, 123.4, {"0000", "0123", "0000", "0123"}},
    };
    for (const auto& c : cases) {
        const CEchoSounderReadout r = CEchoSounderReadout::FromValues(c.low, c.lowValid, c.high, c.highValid, c.tide);
        EXPECT_NEAR(r.corrected, c.corrected, 1e-12);
        const std::array<QString, 4> texts = r.Texts();
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(texts[i], QLatin1String(c.texts[i])) << c.high << " value " << i;
    }
}

TEST(EchoSounderReadout, ValidityComesFromTheFreshnessOfTheLiveState)
{
    CGlobalData live;
    live.depthLo = 14.0;
    live.depthHi = 12.0;
    live.tide = 2.5;
    CEchoSounderReadout r = CEchoSounderReadout::FromLiveState(live);
    EXPECT_EQ(r.low, 0.0);
    EXPECT_EQ(r.high, 0.0);
    EXPECT_EQ(r.corrected, 0.0);
    live.fresh[FRESH_DEPTH_LO] = 1;
    live.fresh[FRESH_DEPTH_HI] = 1;
    r = CEchoSounderReadout::FromLiveState(live);
    EXPECT_EQ(r.low, 14.0);
    EXPECT_EQ(r.high, 12.0);
    EXPECT_EQ(r.tide, 2.5);
    EXPECT_EQ(r.corrected, -9.5);
}

TEST(EchoSounderReadout, HistoryKeepsTheLast500AndTheRangeGrowsInSteps)
{
    CEchoSounderHistory h;
    for (int i = 1; i <= 600; ++i)
        h.Add(i, 1000 + i);
    EXPECT_EQ(h.Count(), 500);
    EXPECT_EQ(h.Low().front(), 101.0);
    EXPECT_EQ(h.Low().back(), 600.0);
    EXPECT_EQ(h.High().front(), 1101.0);
    EXPECT_EQ(h.High().back(), 1600.0);
    EXPECT_EQ(h.RangeMaximum(), 2000.0);

    const struct {
        double low, high, range;
    } ranges[] = {{0.0, 0.0, 2.0}, {1.5, 0.0, 2.0}, {2.0, 1.0, 2.0}, {0.0, 3.7, 4.0}, {12.0, 3.0, 20.0},
                  {37.0, 36.0, 40.0}, {100.5, 0.0, 200.0}};
    for (const auto& r : ranges) {
        CEchoSounderHistory one;
        one.Add(r.low, r.high);
        EXPECT_EQ(one.RangeMaximum(), r.range) << r.low << " " << r.high;
    }
    // A large value leaves with the sample that held it.
    CEchoSounderHistory moving;
    moving.Add(37.0, 0.0);
    for (int i = 0; i < 499; ++i)
        moving.Add(3.2, 0.0);
    EXPECT_EQ(moving.RangeMaximum(), 40.0);
    moving.Add(3.2, 0.0);
    EXPECT_EQ(moving.RangeMaximum(), 4.0);
}
