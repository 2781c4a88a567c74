/*
 * Checks the last steps applied to the output: the compressor with its level, the one-time
 * fade-in, the peak meters, the test tone and the stage that ties the compressor to shared state.
 * The compressor keeps a gain envelope that the caller passes from block to block, moving it
 * towards a target gain once per frame. The stage takes settings and envelope from locked values
 * and works from its own copies when a lock is busy. Blocks are interleaved, and several tests end
 * in a partial frame on purpose.
 */
#include "app/mix/master_bus.h"

#include <gtest/gtest.h>

#include "support/lock_held_elsewhere.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using testing::LockHeldElsewhere;

// Makeup and level keep their defaults, which add no gain. Tests that expect the output of a
// full-scale input to equal the envelope depend on that.
MasterCompSettings compressor(float threshold_db, float ratio, float attack_ms = 10.0f, float release_ms = 120.0f) {
    MasterCompSettings settings;
    settings.enabled = true;
    settings.threshold_db = threshold_db;
    settings.ratio = ratio;
    settings.attack_ms = attack_ms;
    settings.release_ms = release_ms;
    return settings;
}

TEST(DbToGainTest, KnownValues) {
    EXPECT_FLOAT_EQ(db_to_gain(0.0f), 1.0f);
    // The gain is 10^(dB / 20), so -6 dB is 10^-0.3, about 0.501, and 20 dB is a factor of 10.
    EXPECT_NEAR(db_to_gain(-6.0f), 0.501187f, 1e-6);
    EXPECT_NEAR(db_to_gain(20.0f), 10.0f, 1e-5);
    EXPECT_NEAR(db_to_gain(-40.0f), 0.01f, 1e-7);
}

TEST(TimeCoefficientTest, ZeroAndNegativeTimesActAsATenthOfAMillisecond) {
    // The coefficient is the share of the distance to the target that remains after one sample. A
    // tenth of a millisecond is 4.8 samples at 48000 Hz, and exp(-1 / 4.8) is about 0.81.
    const float floor = std::exp(-1.0f / (0.0001f * 48000.0f));
    EXPECT_FLOAT_EQ(time_coefficient(0.0f, 48000.0f), floor);
    EXPECT_FLOAT_EQ(time_coefficient(-5.0f, 48000.0f), floor);
    EXPECT_FLOAT_EQ(time_coefficient(0.1f, 48000.0f), floor);
    EXPECT_FLOAT_EQ(time_coefficient(10.0f, 48000.0f), std::exp(-1.0f / (0.01f * 48000.0f)));
    // A sample rate of 0 is taken as 1.
    EXPECT_FLOAT_EQ(time_coefficient(1000.0f, 0.0f), std::exp(-1.0f));
}

TEST(MasterCompressorTest, LevelWithTheCompressorOffIsClampedToTwo) {
    struct Case {
        float level;
        float factor;
    };
    // The NaN level must end up as 0. A plain clamp built on comparisons could let NaN through
    // into the whole block.
    for (const Case c : {Case{1.5f, 1.5f}, Case{3.0f, 2.0f}, Case{-1.0f, 0.0f}, Case{1.0f, 1.0f},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        SCOPED_TRACE(c.level);
        MasterCompSettings settings;
        settings.level = c.level;
        // Three samples on two channels leave a partial frame, and its lone sample must be scaled
        // as well.
        std::vector<float> block{0.5f, -0.25f, 1.0f};
        float envelope = 0.7f;
        apply_master_compressor(block, 2, 48000.0f, settings, envelope);
        EXPECT_FLOAT_EQ(block[0], 0.5f * c.factor);
        EXPECT_FLOAT_EQ(block[1], -0.25f * c.factor);
        EXPECT_FLOAT_EQ(block[2], 1.0f * c.factor);
        // With the compressor off the envelope is neither used nor moved, so it is still at its
        // old value when the next block arrives.
        EXPECT_EQ(envelope, 0.7f);
    }
}

TEST(MasterCompressorTest, FullScaleInputSettlesAtTheRatioGain) {
    const auto settings = compressor(-6.0f, 4.0f);
    const float threshold = db_to_gain(-6.0f);
    const float over = 1.0f / threshold;
    // Above the threshold, the excess is raised to 1 / ratio, and the gain is the new excess over
    // the old. Here the excess is 1.995, its fourth root is 1.189, and 1.189 / 1.995 is about
    // 0.596.
    const float expected = std::pow(over, 0.25f) / over;
    EXPECT_NEAR(expected, 0.596f, 0.001f);

    // One second is 100 attack time constants of 10 ms, so what is left of the approach to the
    // target is far below the tolerance.
    std::vector<float> block(2 * 48000, 1.0f);  // one second of stereo full scale
    float envelope = 1.0f;
    apply_master_compressor(block, 2, 48000.0f, settings, envelope);
    EXPECT_NEAR(envelope, expected, 1e-4);
    EXPECT_NEAR(block.back(), expected, 1e-4);
    // Both channels of a frame get the same gain.
    EXPECT_EQ(block[100], block[101]);
}

TEST(MasterCompressorTest, AttackFollowsItsTimeConstant) {
    const float sample_rate = 48000.0f;
    const auto settings = compressor(-6.0f, 4.0f, 10.0f);
    // Multiplying by the threshold equals dividing by the excess, because the input peak is 1. The
    // target is again about 0.596.
    const float target = std::pow(1.0f / db_to_gain(-6.0f), 0.25f) * db_to_gain(-6.0f);
    const std::size_t frames = 480;  // one attack time constant
    std::vector<float> block(frames, 1.0f);
    float envelope = 1.0f;
    apply_master_compressor(block, 1, sample_rate, settings, envelope);
    // After one time constant 1/e of the distance remains.
    EXPECT_NEAR(envelope, target + (1.0f - target) * std::exp(-1.0f), 1e-3);
    // The first frame moved one step already.
    const float attack = time_coefficient(10.0f, sample_rate);
    // The envelope moves before the frame is scaled. If the order were reversed, the first sample
    // would pass at the old gain of 1.
    EXPECT_NEAR(block[0], target + attack * (1.0f - target), 1e-6);
}

TEST(MasterCompressorTest, ReleaseRecoversTowardsUnityBelowTheThreshold) {
    const float sample_rate = 48000.0f;
    const auto settings = compressor(-6.0f, 4.0f, 10.0f, 120.0f);
    std::vector<float> quiet(1, 0.1f);
    float envelope = 0.5f;
    apply_master_compressor(quiet, 1, sample_rate, settings, envelope);
    const float release = time_coefficient(120.0f, sample_rate);
    // The peak of 0.1 is below the threshold of 0.501, so the target is 1. As the gain has to
    // rise, the release time applies: one step of 1 / 5760 of the distance takes it from 0.5 to
    // about 0.50009.
    EXPECT_FLOAT_EQ(envelope, 1.0f + release * (0.5f - 1.0f));
    EXPECT_FLOAT_EQ(quiet[0], 0.1f * envelope);
}

TEST(MasterCompressorTest, RatioBelowOneActsAsOne) {
    // Used as given, 0.5 would square the excess and make loud input louder, and 0 would divide by
    // zero. With a ratio of 1 the excess is unchanged and the gain stays at 1.
    for (float ratio : {0.5f, 0.0f, -3.0f, 1.0f}) {
        SCOPED_TRACE(ratio);
        std::vector<float> block(512, 1.0f);
        float envelope = 1.0f;
        apply_master_compressor(block, 2, 48000.0f, compressor(-12.0f, ratio), envelope);
        EXPECT_FLOAT_EQ(envelope, 1.0f);
        EXPECT_FLOAT_EQ(block.back(), 1.0f);
    }
}

TEST(MasterCompressorTest, ZeroAttackAndReleaseActAsATenthOfAMillisecond) {
    const float sample_rate = 48000.0f;
    const float floor = std::exp(-1.0f / (0.0001f * sample_rate));
    const float target = std::pow(2.0f, 1.0f / 2.0f) / 2.0f;  // peak twice the threshold, ratio 2
    // This threshold is 0.5 as a gain, about -6.02 dB, so a peak of 1 is exactly twice the
    // threshold and the target is the square root of 2 over 2, about 0.707.
    const float threshold_db = 20.0f * std::log10(0.5f);

    std::vector<float> loud{1.0f};
    float envelope = 1.0f;
    apply_master_compressor(loud, 1, sample_rate, compressor(threshold_db, 2.0f, 0.0f, 0.0f), envelope);
    // The first step leaves 0.81 of the distance: 0.707 + 0.81 * 0.293 is about 0.945.
    EXPECT_NEAR(envelope, target + floor * (1.0f - target), 1e-5);

    std::vector<float> quiet{0.1f};
    const float before = envelope;
    // This call goes on from the envelope the loud block left, so it tests the release time from a
    // known starting point.
    apply_master_compressor(quiet, 1, sample_rate, compressor(threshold_db, 2.0f, 0.0f, 0.0f), envelope);
    EXPECT_NEAR(envelope, 1.0f + floor * (before - 1.0f), 1e-5);
}

TEST(MasterCompressorTest, DetectorIsTheFramePeakAcrossChannelsAndLastFrameMayBeShort) {
    const auto settings = compressor(-6.0f, 4.0f, 0.0f, 0.0f);
    // Frame 0: loud right channel; frame 1: silent; frame 2: lone loud sample.
    std::vector<float> block{0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    float envelope = 1.0f;
    apply_master_compressor(block, 2, 48000.0f, settings, envelope);
    // The left channel of this frame is silent, so a detector reading only the first channel would
    // leave the right one at 1.
    EXPECT_LT(block[1], 0.99f);
    EXPECT_EQ(block[0], 0.0f);
    // The lone sample is negative. It is reduced only if the peak uses its absolute value and the
    // partial frame is processed, and it must keep its sign.
    EXPECT_GT(block[4], -0.99f);
    EXPECT_LT(block[4], 0.0f);
}

TEST(MasterCompressorTest, MakeupAndLevelScaleTheCompressedSignal) {
    // A threshold of 0 dB is a gain of 1, far above the 0.25 peaks, so the envelope stays at 1 and
    // only makeup and level act: 0.25 * 1.995 * 0.5 is about 0.249.
    auto settings = compressor(0.0f, 2.0f);
    settings.makeup_db = 6.0f;
    settings.level = 0.5f;
    std::vector<float> block{0.25f, -0.25f};
    float envelope = 1.0f;
    apply_master_compressor(block, 2, 48000.0f, settings, envelope);
    EXPECT_FLOAT_EQ(envelope, 1.0f);
    EXPECT_FLOAT_EQ(block[0], 0.25f * db_to_gain(6.0f) * 0.5f);
    EXPECT_FLOAT_EQ(block[1], -0.25f * db_to_gain(6.0f) * 0.5f);
}

TEST(MasterCompressorTest, EmptyBlockChangesNothing) {
    std::vector<float> block;
    float envelope = 0.4f;
    // Without a frame there is no step, so the envelope must not drift towards 1.
    apply_master_compressor(block, 2, 48000.0f, compressor(-6.0f, 4.0f), envelope);
    EXPECT_EQ(envelope, 0.4f);
}

TEST(MasterCompressorTest, AThresholdOfAlmostNoSignalDoesNotTurnTheEnvelopeNaN) {
    std::vector<float> block(64, 1.0f);
    float envelope = 1.0f;
    // -2000 dB is 10^-100, which a float rounds to 0. The excess would then be infinite and the
    // gain infinity over infinity, a NaN that the envelope would carry into later blocks.
    apply_master_compressor(block, 2, 48000.0f, compressor(-2000.0f, 4.0f, 0.0f, 0.0f), envelope);
    EXPECT_FALSE(std::isnan(envelope));
    EXPECT_GE(envelope, 0.0f);
    // The target is close to 0, and after 32 frames about 0.81^32 = 0.001 of the starting gain
    // remains.
    EXPECT_LT(envelope, 0.01f);
}

TEST(FadeInTest, RampsTheFirstBlockThenClearsTheFlag) {
    std::atomic<bool> start_fade{true};
    std::vector<float> block(8, 1.0f);
    apply_fade_in_once(block, 2, start_fade);
    // The gain of frame f is (f + 1) / frames, the same for both channels, so the ramp over four
    // frames starts at 0.25 and ends at exactly 1.
    EXPECT_EQ(block, (std::vector<float>{0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1.0f, 1.0f}));
    EXPECT_FALSE(start_fade.load());

    std::vector<float> next(8, 1.0f);
    apply_fade_in_once(next, 2, start_fade);
    EXPECT_EQ(next, std::vector<float>(8, 1.0f));
}

TEST(FadeInTest, ABlockShorterThanAFrameClearsTheFlagUntouched) {
    std::atomic<bool> start_fade{true};
    std::vector<float> block{1.0f};
    apply_fade_in_once(block, 2, start_fade);
    EXPECT_EQ(block[0], 1.0f);
    // The flag is cleared even though nothing was faded, so the next block plays at full level.
    EXPECT_FALSE(start_fade.load());
}

TEST(FadeInTest, TrailingPartialFrameIsLeftAlone) {
    std::atomic<bool> start_fade{true};
    std::vector<float> block(5, 1.0f);
    apply_fade_in_once(block, 2, start_fade);
    // Five samples hold two whole frames, so the ramp is 0.5 and 1. The fifth sample belongs to no
    // whole frame and is not scaled.
    EXPECT_EQ(block, (std::vector<float>{0.5f, 0.5f, 1.0f, 1.0f, 1.0f}));
}

TEST(OutputPeakTest, FloatBlocksAreClampedToZeroOne) {
    std::atomic<float> peak{0.5f};
    const std::vector<float> loud{0.1f, -1.5f, 0.3f};
    meter_peak_f32(loud, peak);
    EXPECT_EQ(peak.load(), 1.0f);
    const std::vector<float> quiet{0.1f, -0.4f, 0.3f};
    // The meter stores the peak of the latest block and does not hold an earlier maximum, so it
    // drops from 1 to 0.4, and to 0 for an empty block.
    meter_peak_f32(quiet, peak);
    EXPECT_FLOAT_EQ(peak.load(), 0.4f);
    meter_peak_f32(std::vector<float>{}, peak);
    EXPECT_EQ(peak.load(), 0.0f);
}

TEST(OutputPeakTest, IntegerFormats) {
    std::atomic<float> peak{0.0f};
    // The magnitude of -32768 does not fit in 16 bits and is slightly more than full scale when
    // divided by 32767, so it needs a wider type and the clamp to 1.
    meter_peak_i16(std::vector<std::int16_t>{0, -32768, 5}, peak);
    EXPECT_EQ(peak.load(), 1.0f);
    meter_peak_i16(std::vector<std::int16_t>{16384}, peak);
    EXPECT_NEAR(peak.load(), 0.50002f, 1e-5);

    // Unsigned samples are centred between 32767 and 32768, so even the value nearest to silence
    // reads half a step, 0.5 / 32767.5 or about 0.0000153, and not 0.
    meter_peak_u16(std::vector<std::uint16_t>(16, 32768), peak);
    EXPECT_NEAR(peak.load(), 0.0000153f, 1e-6);
    meter_peak_u16(std::vector<std::uint16_t>{32768, 0}, peak);
    EXPECT_EQ(peak.load(), 1.0f);
}

// The tone's phase belongs to the process, so these tests read it through
// the samples: a sine obeys s[k+1] = 2 cos(step) s[k] - s[k-1].
TEST(TestToneTest, AdvancesThePhaseByTheFrequencyStepAndSilenceKeepsIt) {
    std::atomic<float> frequency{440.0f};
    std::atomic<bool> on{true};
    const float step = 6.2831855f * 440.0f / 48000.0f;
    EXPECT_NEAR(step, 0.0576f, 1e-4);

    std::vector<float> block(2 * 64);
    render_test_tone(block, 2, 48000.0f, frequency, on);
    for (std::size_t f = 0; f < 64; ++f) EXPECT_EQ(block[2 * f], block[2 * f + 1]);
    for (std::size_t f = 1; f + 1 < 64; ++f) {
        // The relation holds from any starting phase, so the result does not depend on which tests
        // ran the tone earlier.
        EXPECT_NEAR(block[2 * (f + 1)], 2.0f * std::cos(step) * block[2 * f] - block[2 * (f - 1)], 1e-5);
    }
    float largest = 0.0f;
    for (float x : block) largest = std::max(largest, std::fabs(x));
    EXPECT_LE(largest, 0.2f);
    // This predicts the sample that would follow the block, from its last two frames.
    const float next = 2.0f * std::cos(step) * block[2 * 63] - block[2 * 62];

    on = false;
    std::vector<float> silent(2 * 32, 9.0f);
    // The 32 silent frames must not move the phase. If they did, the resumed tone would start 32
    // steps further on and miss the prediction.
    render_test_tone(silent, 2, 48000.0f, frequency, on);
    EXPECT_EQ(silent, std::vector<float>(2 * 32, 0.0f));

    on = true;
    std::vector<float> resumed(2);
    render_test_tone(resumed, 2, 48000.0f, frequency, on);
    EXPECT_NEAR(resumed[0], next, 1e-5);
}

TEST(TestToneTest, LastFrameMayBeShortAndZeroChannelsWritesNothing) {
    std::atomic<float> frequency{440.0f};
    std::atomic<bool> on{false};
    std::vector<float> block(5, 3.0f);
    render_test_tone(block, 2, 48000.0f, frequency, on);
    EXPECT_EQ(block, std::vector<float>(5, 0.0f));

    std::vector<float> untouched(4, 3.0f);
    // Zero channels give no frame size to split the buffer by, so the buffer is left as it is and
    // not even cleared.
    render_test_tone(untouched, 0, 48000.0f, frequency, on);
    EXPECT_EQ(untouched, std::vector<float>(4, 3.0f));
}

TEST(TestToneTest, ABrokenSampleRateLeavesTheToneUsable) {
    std::atomic<float> frequency{440.0f};
    std::atomic<bool> on{true};
    std::vector<float> block(16);
    // A phase step computed from a rate of 0 would be infinite or NaN, and the phase outlives the
    // call. The second call, at a normal rate, shows whether it was damaged.
    render_test_tone(block, 1, 0.0f, frequency, on);
    render_test_tone(block, 1, 48000.0f, frequency, on);
    for (float x : block) EXPECT_FALSE(std::isnan(x));
}

// Holds the two locked values that are shared with the rest of the program, and the stage under
// test with its own copies. Each test gets a fresh fixture, so a changed envelope does not carry
// over.
class MasterStageTest : public ::testing::Test {
protected:
    Locked<MasterCompSettings> shared_settings{default_master_comp_settings()};
    Locked<float> shared_envelope{1.0f};
    MasterStage stage;
};

TEST_F(MasterStageTest, UsesTheSharedSettingsAndWritesTheEnvelopeBack) {
    shared_settings.set(compressor(-6.0f, 4.0f, 0.0f, 0.0f));
    std::vector<float> block(256, 1.0f);
    stage.apply(block, 2, 48000.0f, shared_settings, shared_envelope);
    // The times act as 0.1 ms, so 128 frames are ample to settle near 0.596.
    EXPECT_LT(shared_envelope.get(), 0.6f);
    EXPECT_EQ(shared_envelope.get(), stage.envelope);
}

TEST_F(MasterStageTest, StartsFromTheSharedEnvelopeWhenItIsFree) {
    // A project load resets the shared envelope; the stage must pick that up.
    stage.envelope = 0.2f;
    std::vector<float> block{0.1f, 0.1f};
    stage.apply(block, 2, 48000.0f, shared_settings, shared_envelope);
    // The shared value of 1 replaces the stage's 0.2, and this quiet block leaves it at exactly 1.
    // Starting from the stage's own value would give something lower.
    EXPECT_EQ(stage.envelope, 1.0f);
}

TEST_F(MasterStageTest, BusySettingsLockKeepsThePreviousBlocksSettings) {
    MasterCompSettings quiet;
    quiet.level = 0.5f;
    shared_settings.set(quiet);
    std::vector<float> first{0.8f, 0.8f};
    // This call has to run while the lock is free, since it is what gives the stage a copy of the
    // 0.5 level to fall back on.
    stage.apply(first, 2, 48000.0f, shared_settings, shared_envelope);
    EXPECT_FLOAT_EQ(first[0], 0.4f);

    LockHeldElsewhere busy(shared_settings);
    std::vector<float> second{0.8f, 0.8f};
    stage.apply(second, 2, 48000.0f, shared_settings, shared_envelope);
    // Not the defaults' level 1.0: the level must not jump for one block.
    EXPECT_FLOAT_EQ(second[0], 0.4f);
    EXPECT_FLOAT_EQ(second[1], 0.4f);
}

TEST_F(MasterStageTest, BusyEnvelopeLockStillRunsTheStageOnTheKeptEnvelope) {
    const auto settings = compressor(-6.0f, 4.0f, 0.0f, 1000.0f);
    shared_settings.set(settings);
    std::vector<float> first(64, 1.0f);
    stage.apply(first, 2, 48000.0f, shared_settings, shared_envelope);
    const float kept = stage.envelope;
    ASSERT_LT(kept, 0.6f);
    shared_envelope.set(0.9f);  // a value the busy block must neither read nor overwrite

    {
        LockHeldElsewhere busy(shared_envelope);
        std::vector<float> second{1.0f, 1.0f};
        stage.apply(second, 2, 48000.0f, shared_settings, shared_envelope);
        // Compressed from the kept envelope, not skipped (1.0) nor from 0.9.
        float expected_envelope = kept;
        // The reference runs the plain compressor on the same input from the kept envelope, so the
        // busy path must match it step for step.
        std::vector<float> reference{1.0f, 1.0f};
        apply_master_compressor(reference, 2, 48000.0f, settings, expected_envelope);
        // The kept envelope is already near 0.596 and hardly moves. One step from 0.9 would land
        // at about 0.84.
        EXPECT_FLOAT_EQ(second[0], expected_envelope);
        EXPECT_FLOAT_EQ(stage.envelope, expected_envelope);
    }
    // Writing back is skipped as well while the lock is busy, so the value set from outside
    // survives and the next block with a free lock starts from it.
    EXPECT_EQ(shared_envelope.get(), 0.9f);
}

TEST_F(MasterStageTest, BusyEnvelopeLockStillAppliesTheLevel) {
    MasterCompSettings loud;
    loud.level = 1.5f;
    shared_settings.set(loud);
    LockHeldElsewhere busy(shared_envelope);
    std::vector<float> block{0.5f, -0.5f};
    stage.apply(block, 2, 48000.0f, shared_settings, shared_envelope);
    // The level does not depend on the envelope, so 0.5 * 1.5 is still expected. Skipping the
    // stage would make the volume jump for one block.
    EXPECT_FLOAT_EQ(block[0], 0.75f);
    EXPECT_FLOAT_EQ(block[1], -0.75f);
}

}  // namespace
}  // namespace velmora
