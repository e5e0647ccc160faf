// One echogram column: room for its samples, the amplitude at a depth and resampling.
#include <gtest/gtest.h>

#include "echogram/EchoGramColumn.h"

namespace {

// A column of n samples 0, 1000, 2000, ... over the range 0..range below a draft.
std::unique_ptr<CEchoGramColumn> Ramp(std::uint32_t n, double range, double draft = 0.0, double offset = 0.0)
{
    auto c = std::make_unique<CEchoGramColumn>();
    EXPECT_TRUE(c->AllocSamples(n));
    for (std::uint32_t i = 0; i < n; ++i)
        c->Samples()[i] = static_cast<std::uint16_t>(i * 1000);
    c->range = range;
    c->draft = draft;
    c->offset = offset;
    return c;
}

} // namespace

TEST(EchoGramColumn, AllocSamplesRefusesAgainAndAbove3200)
{
    CEchoGramColumn c;
    EXPECT_FALSE(c.AllocSamples(3201));
    EXPECT_TRUE(c.AllocSamples(3200));
    EXPECT_EQ(c.count, 3200u);
    EXPECT_FALSE(c.AllocSamples(10));
}

TEST(EchoGramColumn, SampleAtDepth)
{
    // 10 samples over 10 m below 1 m of draft and 2 m of offset: step (10 - 2) / 10 = 0.8 m.
    const auto c = Ramp(10, 10.0, 1.0, 2.0);
    const struct {
        double depth;
        int expected;
    } cases[] = {
        {3.2, 500},          // index 0: (0 + 1000) / 2
        {3.0 + 0.8 * 4.5, 4500},
        {3.0 + 0.8 * 8.5, 8500},   // index 8, the last pair
        {3.0 + 0.8 * 9.5, 0},      // index 9: its pair is missing
        {3.0 + 0.8 * 20, 0},
        {0.0, 0},                  // above the samples
        {-1e300, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c->SampleAtDepth(k.depth), k.expected) << k.depth;
    // A stretch scales depths: f = 2 reads depth d where d * 2 lands.
    auto s = Ramp(10, 20.0);
    s->stretch = 2.0;
    EXPECT_EQ(s->SampleAtDepth(5.0), (5000 + 6000) / 2); // step 20 / 10 = 2, index 5 * 2 / 2
    // No range, or a range below the offset: 0.
    auto none = Ramp(10, 0.0);
    EXPECT_EQ(none->SampleAtDepth(1.0), 0);
    auto inverted = Ramp(10, 1.0, 0.0, 2.0);
    EXPECT_EQ(inverted->SampleAtDepth(1.5), 0);
}

TEST(EchoGramColumn, ResampleKeepsEverySampleAtItsDepth)
{
    auto c = Ramp(64, 32.0, 1.0);
    c->Resample(4);
    EXPECT_EQ(c->count, 256u);
    // New sample j sits at draft + j * 0.125 and holds the old amplitude there.
    // Old step 0.5 m: new sample 0 reads old pair 0-1, sample 8 (1 m down) old pair 2-3 ...
    EXPECT_EQ(c->Samples()[0], 500);
    EXPECT_EQ(c->Samples()[8], 2500);
    EXPECT_EQ(c->Samples()[9], 2500);
    EXPECT_EQ(c->Samples()[12], 3500);
    // ... and the last one (31.875 m down) old pair 63-64, which does not exist.
    EXPECT_EQ(c->Samples()[255], 0);
    // Beyond 3200 nothing happens.
    auto big = Ramp(1000, 10.0);
    big->Resample(4);
    EXPECT_EQ(big->count, 1000u);
}
