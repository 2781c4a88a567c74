/*
 * Checks how a call of meter_track_task turns a track's levels into the values of its meter slot.
 * Each test fills the runtime's state or an instrument scratch buffer, calls the task through one
 * of two fixture helpers, and reads the slot. The slot outlives the call, so a second call starts
 * from what the first one left, and that is how decay shows. Some tests hold one of the state's
 * locks during the call to see what happens to a meter whose source can't be read.
 */
#include "app/mix/meters.h"

#include <gtest/gtest.h>

#include "support/lock_held_elsewhere.h"

#include <future>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using testing::LockHeldElsewhere;

class MeterTaskTest : public ::testing::Test {
protected:
    // The track output path: the plug-in instrument did not run.
    void meter_output(std::size_t frames, std::size_t channels) {
        meter_track_task(slot, runtime, false, no_scratch, 0, frames, channels);
    }
    // The scratch is interleaved by instrument_channels, while the track's own channel count stays
    // at 2 whatever the instrument has.
    void meter_instrument(const std::vector<float>& scratch, std::size_t instrument_channels, std::size_t frames) {
        meter_track_task(slot, runtime, true, scratch, instrument_channels, frames, 2);
    }
    TrackEngineState& state() { return *runtime.state; }

    TrackMeterSlot slot;
    TrackRuntime runtime;
    std::vector<float> no_scratch;
};

TEST_F(MeterTaskTest, InstrumentPairsTakeBothChannelsOfEachPair) {
    // Four channels, two frames; the loudest sample of each pair sits on its
    // odd channel, which must count.
    const std::vector<float> scratch{
        0.1f, -0.6f, 0.2f, 0.3f,  //
        -0.2f, 0.1f, 0.0f, -0.7f,
    };
    meter_instrument(scratch, 4, 2);
    EXPECT_FLOAT_EQ(slot.pairs[0], 0.6f);
    EXPECT_FLOAT_EQ(slot.pairs[1], 0.7f);
    for (std::size_t p = 2; p < kMeterPairs; ++p) EXPECT_EQ(slot.pairs[p], 0.0f);
}

TEST_F(MeterTaskTest, OddChannelCountLeavesTheLastPairWithOneChannel) {
    // Three channels: pair 1 is channel 2 alone; nothing past the frame is read.
    const std::vector<float> scratch{0.1f, 0.2f, 0.5f, 0.9f, 0.0f, 0.0f};
    // The frames are (0.1, 0.2, 0.5) and (0.9, 0, 0). Taking a fourth channel for pair 1 would
    // pick up the 0.9 that opens the next frame.
    meter_instrument(scratch, 3, 2);
    EXPECT_FLOAT_EQ(slot.pairs[0], 0.9f);
    EXPECT_FLOAT_EQ(slot.pairs[1], 0.5f);
}

TEST_F(MeterTaskTest, MissingInstrumentSamplesCountAsSilence) {
    const std::vector<float> scratch{0.4f, 0.3f};  // shorter than 4 frames of stereo
    // Four stereo frames would need eight samples and only two exist, so the peak comes from the
    // first frame alone.
    meter_instrument(scratch, 2, 4);
    EXPECT_FLOAT_EQ(slot.pairs[0], 0.4f);
}

TEST_F(MeterTaskTest, SixteenChannelInstrumentFillsAllEightPairs) {
    std::vector<float> scratch(16);
    // Levels rise with the channel, so each pair peaks on its odd channel: pair 7 takes channel
    // 15, at 0.8.
    for (std::size_t c = 0; c < 16; ++c) scratch[c] = 0.05f * static_cast<float>(c + 1);
    meter_instrument(scratch, 16, 1);
    for (std::size_t p = 0; p < kMeterPairs; ++p) EXPECT_FLOAT_EQ(slot.pairs[p], 0.05f * static_cast<float>(2 * p + 2));
}

TEST_F(MeterTaskTest, WithoutTheInstrumentPairZeroHoldsTheOutputPeak) {
    state().output.set({0.1f, -0.5f, 0.3f, 0.2f, 0.9f, 0.9f});
    // Two stereo frames: the third frame's samples are outside the block.
    meter_output(2, 2);
    EXPECT_FLOAT_EQ(slot.pairs[0], 0.5f);
    for (std::size_t p = 1; p < kMeterPairs; ++p) EXPECT_EQ(slot.pairs[p], 0.0f);
}

TEST_F(MeterTaskTest, PeaksDecayByTheMeterFactorWhenTheInputDrops) {
    state().output.set({1.0f, 1.0f});
    meter_output(1, 2);
    EXPECT_EQ(slot.pairs[0], 1.0f);
    state().output.set({0.0f, 0.0f});
    meter_output(1, 2);
    EXPECT_FLOAT_EQ(slot.pairs[0], 0.82f);
    meter_output(1, 2);
    // Decay compounds on the slot's own value: 1.0 falls to 0.82, then to 0.6724.
    EXPECT_FLOAT_EQ(slot.pairs[0], 0.82f * 0.82f);
    // A louder block takes over at once.
    state().output.set({0.0f, 0.95f});
    meter_output(1, 2);
    EXPECT_FLOAT_EQ(slot.pairs[0], 0.95f);
}

TEST_F(MeterTaskTest, BusyOutputLockLetsThePairsFall) {
    slot.pairs[0] = 0.5f;
    state().output.set({1.0f, 1.0f});
    LockHeldElsewhere busy(state().output);
    meter_output(1, 2);
    // The waiting 1.0 is not seen, and the old 0.5 falls by one step, 0.5 * 0.82.
    EXPECT_FLOAT_EQ(slot.pairs[0], 0.41f);
}

TEST_F(MeterTaskTest, EffectMetersFollowTheTracksListsWithDecay) {
    state().effect_in_meters.set({0.5f, 0.2f});
    state().effect_out_meters.set({0.4f});
    // Zero frames leave no output to measure, yet the effect lists are still taken.
    meter_output(0, 2);
    EXPECT_EQ(slot.effect_in, (std::vector<float>{0.5f, 0.2f}));
    EXPECT_EQ(slot.effect_out, (std::vector<float>{0.4f}));

    state().effect_in_meters.set({0.0f, 0.3f});
    state().effect_out_meters.set({0.0f, 0.25f});
    meter_output(0, 2);
    // Each entry keeps the larger of its new level and its decayed old one: 0.5 * 0.82 beats 0,
    // while 0.3 beats 0.2 * 0.82.
    EXPECT_FLOAT_EQ(slot.effect_in[0], 0.41f);
    EXPECT_FLOAT_EQ(slot.effect_in[1], 0.3f);
    ASSERT_EQ(slot.effect_out.size(), 2u);
    EXPECT_FLOAT_EQ(slot.effect_out[0], 0.328f);
    EXPECT_FLOAT_EQ(slot.effect_out[1], 0.25f);

    // Fewer effects than before shortens the slot's list.
    state().effect_in_meters.set({});
    meter_output(0, 2);
    EXPECT_TRUE(slot.effect_in.empty());
}

TEST_F(MeterTaskTest, BusyEffectMeterLockLeavesThatListAsItWas) {
    slot.effect_in = {0.5f};
    slot.effect_out = {0.5f};
    state().effect_in_meters.set({0.0f, 0.0f});
    state().effect_out_meters.set({0.0f});
    LockHeldElsewhere busy(state().effect_in_meters);
    meter_output(0, 2);
    // Unlike the output pairs, a list whose lock is busy keeps its length and does not decay. The
    // other list has its own lock and still falls from 0.5 to 0.41.
    EXPECT_EQ(slot.effect_in, (std::vector<float>{0.5f}));
    EXPECT_EQ(slot.effect_out, (std::vector<float>{0.41f}));
}

TEST_F(MeterTaskTest, ActivityDecaysByItsOwnFactor) {
    state().activity_left.store(1.0f);
    state().activity_right.store(0.5f);
    meter_output(0, 2);
    EXPECT_EQ(slot.activity_left, 1.0f);
    EXPECT_EQ(slot.activity_right, 0.5f);

    state().activity_left.store(0.0f);
    state().activity_right.store(0.0f);
    meter_output(0, 2);
    // The factor here is 0.78, not the 0.82 of the peaks.
    EXPECT_FLOAT_EQ(slot.activity_left, 0.78f);
    EXPECT_FLOAT_EQ(slot.activity_right, 0.39f);
}

}  // namespace
}  // namespace velmora
