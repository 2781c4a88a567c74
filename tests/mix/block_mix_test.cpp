// The block around the track tasks: the playhead and the loop, audio clips on
// the timeline, sidechain ducking, the mixdown and busy shared lists.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "app/mix/master_bus.h"
#include "app/mix/sidechain_duck.h"
#include "support/mix_fixture.h"

namespace velmora {
namespace {

using testing::MixFixture;
using testing::TestInstrument;
using testing::make_shared_test_plugin;

// A mono track whose only sound is an audio clip reading a ramp (sample i of
// the file is i), from timeline sample 0; the output shows which timeline
// sample each output frame played.
struct RampProject : MixFixture {
    RampProject() : MixFixture(1) {
        add_track(Track{});
        audio_cache.with([](AudioCache& cache) { cache.insert("ramp.wav", testing::ramp_audio(100000, 48000)); });
        ScheduledAudioClip clip;
        clip.path = std::make_shared<const std::string>("ramp.wav");
        clip.length_samples = 100000;
        clip_schedule.set({clip});
    }
};

TEST(BlockMix, LoopWrapInsideABlockIsSeamless) {
    RampProject mix;
    mix.loop_start = 200;
    mix.loop_end = 1000;
    mix.playhead = 950;
    mix.run(100);
    EXPECT_FLOAT_EQ(mix.output[0], 950.0f);
    EXPECT_FLOAT_EQ(mix.output[49], 999.0f);
    EXPECT_FLOAT_EQ(mix.output[50], 200.0f);
    EXPECT_FLOAT_EQ(mix.output[99], 249.0f);
    EXPECT_EQ(mix.playhead.load(), 250u);

    mix.playhead = 900;  // ends exactly at the loop end: plays unchanged
    mix.run(100);
    EXPECT_FLOAT_EQ(mix.output[99], 999.0f);
    EXPECT_EQ(mix.playhead.load(), 1000u);
    mix.run(100);  // starts at the loop end: wraps at once
    EXPECT_FLOAT_EQ(mix.output[0], 200.0f);
    EXPECT_EQ(mix.playhead.load(), 300u);

    mix.playhead = 1001;  // past the loop: never wraps
    mix.run(100);
    EXPECT_FLOAT_EQ(mix.output[0], 1001.0f);
    EXPECT_EQ(mix.playhead.load(), 1101u);
}

TEST(BlockMix, LoopShorterThanABlockWrapsAgain) {
    RampProject mix;
    mix.loop_start = 10;
    mix.loop_end = 40;
    mix.playhead = 30;
    mix.run(80);
    const float expected[] = {30, 39, 10, 39, 10, 39, 10, 19};
    const std::size_t at[] = {0, 9, 10, 39, 40, 69, 70, 79};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(mix.output[at[i]], expected[i]) << at[i];
    EXPECT_EQ(mix.playhead.load(), 20u);
}

TEST(BlockMix, StoppedSongAdvancesThePlayheadWithoutClips) {
    RampProject mix;
    mix.song_playing = false;
    mix.playhead = 500;
    EXPECT_FALSE(mix.run(64));
    EXPECT_EQ(mix.playhead.load(), 564u);
    EXPECT_EQ(mix.output, std::vector<float>(64, 0.0f));
}

TEST(BlockMix, ClipsOverlapBlocksHalfOpen) {
    MixFixture mix(1);
    mix.add_track(Track{});
    mix.audio_cache.with([](AudioCache& cache) { cache.insert("dc.wav", testing::constant_audio(1000, 48000, 0.5f)); });
    ScheduledAudioClip clip;
    clip.path = std::make_shared<const std::string>("dc.wav");
    clip.start_sample = 100;
    clip.length_samples = 100;
    ScheduledAudioClip missing = clip;
    missing.path = std::make_shared<const std::string>("not-cached.wav");
    missing.start_sample = 0;
    missing.length_samples = 1000;
    mix.clip_schedule.set({clip});

    mix.playhead = 200;  // the clip ends at the block start
    mix.run(50);
    EXPECT_EQ(mix.mix_state.has_clips[0], 0);
    mix.playhead = 50;  // the clip starts at the block end
    mix.run(50);
    EXPECT_EQ(mix.mix_state.has_clips[0], 0);
    mix.playhead = 150;  // half in
    EXPECT_TRUE(mix.run(100));
    EXPECT_FLOAT_EQ(mix.output[49], 0.5f);
    EXPECT_FLOAT_EQ(mix.output[50], 0.0f);

    mix.clip_schedule.set({missing});  // overlapping but not decoded: silent, still not idle
    mix.playhead = 0;
    EXPECT_FALSE(mix.run(10));
    EXPECT_EQ(mix.mix_state.has_clips[0], 1);
}

TEST(BlockMix, TracksBeyondTheMixSettingsAreSilent) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    Track track;
    track.midi_notes = {new_piano_roll_note(0.0f, 1.0f, 60, 100)};
    mix.tracks.push_back(new_track_runtime(track));  // no mixer strip for it
    mix.tracks.back().instrument = instrument;
    mix.run(8);
    EXPECT_FLOAT_EQ(mix.output[0], 0.0f);
    EXPECT_FLOAT_EQ(mix.tracks[0].state->peak.load(), 0.1f);  // it played, at level 0
}

TEST(BlockMix, BusyMixSettingsKeepThePreviousCopy) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>();
    Track track;
    track.midi_notes = {new_piano_roll_note(0.0f, 100.0f, 60, 100)};
    mix.add_track(track, {0.5f, false, false}).instrument = instrument;
    mix.run(8);
    EXPECT_FLOAT_EQ(mix.output[0], 0.05f);
    mix.set_mix(0, {1.0f, false, false});
    auto held = mix.mix_settings.lock();
    std::thread audio([&] { mix.run(8); });
    audio.join();
    EXPECT_FLOAT_EQ(mix.output[0], 0.05f);
}

TEST(BlockMix, SidechainGainFigures) {
    EXPECT_FLOAT_EQ(sidechain_target_gain(1.0f, db_to_gain(-30.0f), 1.0f), 0.05f);
    EXPECT_FLOAT_EQ(sidechain_target_gain(0.01f, db_to_gain(-30.0f), 1.0f), 1.0f);
    const float half_way = db_to_gain(-30.0f) + (1 - db_to_gain(-30.0f)) / 2;
    EXPECT_NEAR(sidechain_target_gain(half_way, db_to_gain(-30.0f), 0.7f), 1 - 0.7f * 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(time_coefficient(0.0f, 48000), time_coefficient(0.1f, 48000));
    EXPECT_NEAR(time_coefficient(8.0f, 48000), std::exp(-1.0f / (0.008f * 48000)), 1e-7f);
}

// A constant source ducking a constant destination through one route.
struct DuckProject : MixFixture {
    DuckProject() : MixFixture(1) {
        for (int i = 0; i < 2; ++i) {
            Track track;
            track.midi_notes = {new_piano_roll_note(0.0f, 1000.0f, static_cast<std::uint8_t>(60 + i), 100)};
            auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>(1);
            add_track(track).instrument = instrument;
        }
    }
    NodeRouteLink route(float threshold_db, float amount) {
        NodeRouteLink link;
        link.from_track = 0;
        link.to_track = 1;
        link.kind = NodeRouteKind::AudioSidechain;
        link.enabled = true;
        link.sidechain_threshold_db = threshold_db;
        link.sidechain_amount = amount;
        // 0 ms act as 0.1 ms: the envelope settles within a block.
        link.sidechain_attack_ms = 0.0f;
        link.sidechain_release_ms = 0.0f;
        return link;
    }
};

TEST(BlockMix, SidechainDucksTheDestinationBeforeTheMixdown) {
    DuckProject mix;
    // Source level 0.1 (-20 dB); threshold -80 acts as -60 dB.
    mix.routes.set({mix.route(-80.0f, 1.0f)});
    mix.run(2048);
    const float threshold = db_to_gain(-60.0f);
    const float target = std::clamp(1.0f - (0.1f - threshold) / (1.0f - threshold), 0.05f, 1.0f);
    EXPECT_NEAR(mix.track_output(1).back(), 0.1f * target, 1e-5f);
    EXPECT_NEAR(mix.output.back(), 0.1f + 0.1f * target, 1e-5f);

    mix.routes.set({mix.route(-80.0f, 1.0f), mix.route(-80.0f, 1.0f)});  // two routes multiply
    mix.run(2048);
    EXPECT_NEAR(mix.track_output(1).back(), 0.1f * target * target, 1e-5f);

    mix.routes.set({mix.route(6.0f, 1.0f)});  // +6 dB acts as 0 dB: nothing exceeds it
    for (int i = 0; i < 4; ++i) mix.run(2048);
    EXPECT_NEAR(mix.track_output(1).back(), 0.1f, 1e-5f);
}

TEST(BlockMix, RoutesThatDoNotDuck) {
    DuckProject mix;
    NodeRouteLink self = mix.route(-60.0f, 1.0f);
    self.to_track = 0;
    NodeRouteLink disabled = mix.route(-60.0f, 1.0f);
    disabled.enabled = false;
    NodeRouteLink send = mix.route(-60.0f, 1.0f);
    send.kind = NodeRouteKind::AudioSend;
    NodeRouteLink outside = mix.route(-60.0f, 1.0f);
    outside.to_track = 7;
    mix.routes.set({self, disabled, send, outside});
    mix.run(512);
    EXPECT_FLOAT_EQ(mix.output.back(), 0.2f);
    mix.set_mix(0, {1.0f, true, false});  // a muted source feeds silence: no ducking
    mix.routes.set({mix.route(-60.0f, 1.0f)});
    mix.run(512);
    EXPECT_FLOAT_EQ(mix.output.back(), 0.1f);
}

TEST(BlockMix, BlockWithoutFramesTouchesNothing) {
    MixFixture mix(2);
    mix.playhead = 7;
    std::vector<float> one_sample(1, 0.0f);
    MixInputs in = mix.inputs();
    EXPECT_FALSE(mix_output_block(one_sample, in));
    EXPECT_EQ(mix.playhead.load(), 7u);
}

TEST(BlockMix, MetersFollowTheTracks) {
    MixFixture mix;
    auto [instrument, plugin] = make_shared_test_plugin<TestInstrument>(4);
    Track track;
    track.midi_notes = {new_piano_roll_note(0.0f, 100.0f, 60, 100)};
    mix.add_track(track).instrument = instrument;
    mix.run(8);
    const auto slots = mix.meter_slots.get();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_FLOAT_EQ(slots[0].pairs[0], 0.1f);
    EXPECT_FLOAT_EQ(slots[0].pairs[1], 0.1f);
    EXPECT_FLOAT_EQ(slots[0].pairs[2], 0.0f);
}

}  // namespace
}  // namespace velmora
