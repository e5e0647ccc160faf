// Alarm tones: the samples of a tone, and a player that never makes its caller wait: tones of a
// tick queue up behind one still playing, each frequency once.
#include <gtest/gtest.h>

#include <QtEndian>
#include <vector>

#include "acquisition/Alarms.h"
#include "acquisition/GlobalData.h"
#include "acquisition/GlobalOptions.h"
#include "acquisition/ui/AlarmTonePlayer.h"
#include "foundation/Configuration.h"
#include "support/LogCapture.h"

namespace {

// An output that holds every tone until the test lets it finish.
class CHoldingPlayer : public CAlarmTonePlayer {
public:
    bool StartOutput(const QByteArray& samples) override
    {
        started.push_back(samples.size());
        return true;
    }
    void Finish() { Finished(); }
    std::vector<qsizetype> started;
};

} // namespace

TEST(AlarmTonePlayerTest, ToneSamples)
{
    // 500 ms of 500 Hz: 11025 samples holding 250 whole periods.
    const QByteArray pcm = CAlarmTonePlayer::Synthesize(500, 500);
    ASSERT_EQ(pcm.size(), 11025 * 2);
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    int rising = 0, peak = 0;
    for (int i = 1; i < 11025; ++i) {
        const int a = qFromLittleEndian(s[i - 1]), b = qFromLittleEndian(s[i]);
        rising += a < 0 && b >= 0;
        peak = std::max(peak, std::abs(b));
    }
    EXPECT_NEAR(rising, 249, 1);   // the first period starts at sample 0
    EXPECT_NEAR(peak, 16384, 10);  // half scale
    EXPECT_EQ(qFromLittleEndian(s[0]), 0);
    EXPECT_EQ(qFromLittleEndian(s[11024]), 0);   // faded out: no click
}

TEST(AlarmTonePlayerTest, TicksGoOnWhileATonePlays)
{
    CHoldingPlayer player;
    CConfiguration config;
    CGpsAlarmSettings gps;
    gps.enabled = gps.sound = 1;
    config.SetGpsAlarms(gps);
    CSpeedAlarmSettings speed;
    speed.enabled = speed.sound = 1;
    speed.maxSpeed = 10;
    config.SetSpeedAlarms(speed);
    CGlobalOptions options;
    CGlobalData live;
    CAlarmInputs in;
    in.config = &config;
    in.options = &options;
    in.live = &live;
    in.tone = &player;
    CAlarmFlags flags{};
    bvtest::CLogCapture log;

    live.fresh[FRESH_POSITION] = 1;
    live.fixQuality = 1;
    EvaluateAlarms(flags, in);   // both arm
    live.fresh[FRESH_POSITION] = 0;
    live.speed = 20;
    // Three ticks in alarm while the first tone is held: each tick returns, the GNSS tone plays,
    // the speed tone waits once.
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_TRUE(EvaluateAlarms(flags, in));
    EXPECT_EQ(log.Lines().size(), 6u);
    EXPECT_EQ(player.Playing(), 500);
    EXPECT_EQ(player.Waiting(), 1u);
    EXPECT_EQ(player.started.size(), 1u);
    EXPECT_EQ(player.started[0], 11025 * 2);
    player.Finish();
    EXPECT_EQ(player.Playing(), 625);
    EXPECT_EQ(player.Waiting(), 0u);
    player.Finish();
    EXPECT_EQ(player.Playing(), 0);
}

TEST(AlarmTonePlayerTest, DefaultOutputNeverBlocks)
{
    bvtest::CLogCapture log;
    CAlarmTonePlayer player;
    player.PlayTone(750, 500);
    player.PlayTone(500, 500);
    if (player.HasOutput()) {
        EXPECT_EQ(player.Playing(), 750);   // still playing when the call has returned
        EXPECT_EQ(player.Waiting(), 1u);
    } else {
        // Without an audio device the alarms only log, and say so once.
        EXPECT_EQ(player.Playing(), 0);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Texts()[0], QStringLiteral("[Survey] No audio output: alarm tones are not played."));
    }
}
