// Sidechain ducking between the tracks of an offline block.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/mix/track_mixdown.h"

namespace velmora {
namespace {

// Ducks short blocks of constant level and compares the result with gains worked out by hand. A
// test builds links with route(), sets levels in a Block, and run() hands both to duck_tracks(),
// which changes the track outputs in place. The destination in a Block starts at 1.0, so its
// samples after a run are the gain itself. The envelopes are the only state carried from one block
// to the next, and a test that continues a block has to copy them over.
constexpr float kRate = 48000.0f;

NodeRouteLink route(std::uint64_t from, std::uint64_t to) {
    NodeRouteLink link;
    link.from_track = from;
    link.to_track = to;
    link.kind = NodeRouteKind::AudioSidechain;
    link.enabled = true;
    link.sidechain_amount = 1.0f;
    link.sidechain_attack_ms = 0.0f;  // acts as 0.1 ms
    link.sidechain_release_ms = 0.0f;
    link.sidechain_threshold_db = -20.0f;
    return link;
}

// A plug-in instrument's whole block.
struct InstrumentBlock {
    // Interleaved by `channels`: channel c of frame f is at f * channels + c.
    std::vector<float> samples;
    std::size_t channels = 0;
};

// The render's stereo track outputs, each with its instrument's block when it had one.
void duck_tracks(std::vector<std::vector<float>>& outputs, const std::vector<std::optional<InstrumentBlock>>& instruments,
                 const std::vector<NodeRouteLink>& routes, std::size_t frames, std::vector<float>& envelopes) {
    // The signals refer to the caller's vectors, which is how the ducking reaches `outputs`.
    // `instruments` needs an entry for each output, empty for a track without an instrument.
    std::vector<TrackSignal> signals;
    for (std::size_t t = 0; t < outputs.size(); ++t) {
        TrackSignal signal{outputs[t], {}, 0};
        if (instruments[t]) signal = {outputs[t], instruments[t]->samples, instruments[t]->channels};
        signals.push_back(signal);
    }
    duck_sidechain_routes(signals, routes, frames, 2, kRate, envelopes);
}

struct Block {
    std::vector<std::vector<float>> outputs;
    std::vector<std::optional<InstrumentBlock>> instruments;
    // One gain per route, in route order. It starts empty, and a new route begins at 1.0, which is
    // no ducking.
    std::vector<float> envelopes;

    // Track 0 the source at `level`, track 1 the destination at 1.0.
    Block(std::size_t frames, float level)
        : outputs{std::vector<float>(frames * 2, level), std::vector<float>(frames * 2, 1.0f)}, instruments(2) {}

    // `frames` has to match the count the Block was built with, since the buffers hold exactly
    // that many stereo frames.
    void run(const std::vector<NodeRouteLink>& routes, std::size_t frames) {
        duck_tracks(outputs, instruments, routes, frames, envelopes);
    }
};

TEST(OfflineSidechain, RoutesThatDoNotApplyChangeNothing) {
    NodeRouteLink self = route(1, 1);
    NodeRouteLink disabled = route(0, 1);
    disabled.enabled = false;
    NodeRouteLink send = route(0, 1);
    send.kind = NodeRouteKind::AudioSend;
    NodeRouteLink midi = route(0, 1);
    midi.kind = NodeRouteKind::MidiToFx;
    NodeRouteLink beyond = route(0, 5);
    for (const NodeRouteLink& r : {self, disabled, send, midi, beyond}) {
        // The source is at full level, far above the threshold, so any route that did apply would
        // show. Even a skipped route gets its envelope of 1.0, which keeps envelopes lined up with
        // routes.
        Block block(64, 1.0f);
        block.run({r}, 64);
        EXPECT_EQ(block.outputs[1], std::vector<float>(128, 1.0f));
        EXPECT_EQ(block.envelopes, std::vector<float>{1.0f});
    }
}

TEST(OfflineSidechain, FollowsTheFormulaFrameByFrame) {
    NodeRouteLink r = route(0, 1);
    r.sidechain_amount = 0.5f;
    r.sidechain_attack_ms = 5.0f;
    r.sidechain_threshold_db = -6.0f;
    Block block(32, 0.8f);
    block.run({r}, 32);
    // -6 dB is about 0.501, so a level of 0.8 is 0.599 of the way from there to full scale. At
    // amount 0.5 the target gain is about 0.700.
    const float threshold = std::pow(10.0f, -6.0f / 20.0f);
    const float target = 1.0f - 0.5f * std::clamp((0.8f - threshold) / (1.0f - threshold), 0.0f, 1.0f);
    const float attack = std::exp(-1.0f / (0.005f * kRate));
    float env = 1.0f;
    for (std::size_t f = 0; f < 32; ++f) {
        // The gain closes a fixed share of its distance to the target each frame. With 5 ms, or
        // 240 frames, attack is about 0.9958, and the first frame gives about 0.9988.
        env = target + attack * (env - target);
        ASSERT_FLOAT_EQ(block.outputs[1][2 * f], env) << f;
        ASSERT_FLOAT_EQ(block.outputs[1][2 * f + 1], env) << f;
    }
    EXPECT_FLOAT_EQ(block.envelopes[0], env);
    EXPECT_EQ(block.outputs[0], std::vector<float>(64, 0.8f));  // the source is untouched
}

TEST(OfflineSidechain, FullAmountSettlesAtTheFloorNotAtSilence) {
    Block block(4800, 1.0f);
    block.run({route(0, 1)}, 4800);
    // The formula's target is 0 here, but the gain stops at 0.05. 4800 frames are 1000 attack
    // times, so nothing of the approach is left.
    EXPECT_NEAR(block.outputs[1].back(), 0.05f, 1e-6f);
}

TEST(OfflineSidechain, ThresholdBelowSixtyDecibelsActsAsSixty) {
    NodeRouteLink low = route(0, 1);
    low.sidechain_threshold_db = -200.0f;
    // 0.0005 is below -60 dB (0.001): no ducking at all.
    Block quiet(64, 0.0005f);
    quiet.run({low}, 64);
    EXPECT_EQ(quiet.outputs[1], std::vector<float>(128, 1.0f));
    Block loud(64, 0.002f);
    loud.run({low}, 64);
    // 0.002 is just above the 0.001 floor, so the target is about 0.999: a very slight duck, hence
    // the plain comparison with 1.0.
    EXPECT_LT(loud.outputs[1].back(), 1.0f);
}

TEST(OfflineSidechain, EnvelopeRecoversAcrossBlocksAtTheReleaseRate) {
    NodeRouteLink r = route(0, 1);
    r.sidechain_release_ms = 10.0f;
    Block block(4800, 1.0f);
    block.run({r}, 4800);
    const float ducked = block.envelopes[0];
    Block silent(16, 0.0f);
    // Carries on from the ducked gain. A fresh Block would start at 1.0 and have nothing to
    // recover from.
    silent.envelopes = block.envelopes;
    silent.run({r}, 16);
    const float release = std::exp(-1.0f / (0.01f * kRate));
    float env = ducked;
    // A silent source has target 1.0, and a rising gain uses the release time. Over 16 of its 480
    // frames the gain climbs from 0.05 to about 0.08.
    for (std::size_t f = 0; f < 16; ++f) env = 1.0f + release * (env - 1.0f);
    EXPECT_FLOAT_EQ(silent.envelopes[0], env);
    EXPECT_FLOAT_EQ(silent.outputs[1][31], env);
}

TEST(OfflineSidechain, InstrumentOutputPairBeyondItsChannelsReadsTheLastChannel) {
    NodeRouteLink r = route(0, 1);
    r.source_output_pair = 3;
    Block block(64, 0.0f);  // the track output is silent: only the instrument can duck
    InstrumentBlock instrument;
    instrument.channels = 3;
    instrument.samples.assign(64 * 3, 0.0f);
    // Only channel 2, the last of three, has sound. Pair 3 lies past the end and falls back to it.
    for (std::size_t f = 0; f < 64; ++f) instrument.samples[f * 3 + 2] = 1.0f;
    block.instruments[0] = instrument;
    block.run({r}, 64);
    EXPECT_LT(block.outputs[1].back(), 0.1f);

    // Pair 0 reads channels 0 and 1, which are silent here.
    Block pair0(64, 0.0f);
    pair0.instruments[0] = instrument;
    pair0.run({route(0, 1)}, 64);
    EXPECT_EQ(pair0.outputs[1], std::vector<float>(128, 1.0f));
}

TEST(OfflineSidechain, RoutesChainOnTheDuckedSignal) {
    // 0 ducks 1, then 1 (now quiet) would duck 2: it no longer reaches the threshold.
    std::vector<std::vector<float>> outputs{std::vector<float>(9600, 1.0f), std::vector<float>(9600, 0.5f),
                                            std::vector<float>(9600, 1.0f)};
    std::vector<std::optional<InstrumentBlock>> instruments(3);
    std::vector<float> envelopes;
    // The route into track 1 comes before the route out of it, so this one meets track 1 already
    // ducked.
    NodeRouteLink second = route(1, 2);
    second.sidechain_threshold_db = -12.0f;  // 0.25: above the ducked 0.025, below the unducked 0.5
    duck_tracks(outputs, instruments, {route(0, 1), second}, 4800, envelopes);
    EXPECT_LT(outputs[1].back(), 0.03f);
    // Track 1 is still above the threshold for the first few frames and may duck track 2 briefly,
    // so only the last sample is checked, after the recovery.
    EXPECT_GT(outputs[2].back(), 0.9f);
    ASSERT_EQ(envelopes.size(), 2u);
}

}  // namespace
}  // namespace velmora
