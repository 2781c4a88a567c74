// CLAP blocks against the DPF-built test plug-ins: the CLAP build of each
// must sound exactly like its VST3 build, whatever the block layout.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "support/mix_fixture.h"

namespace velmora {
namespace {

// Both formats are loaded at this rate, and the transport and the expected sine use it too, so a
// frame number means the same moment in every comparison.
constexpr double kRate = 48000.0;

// Loads the test synth with no inputs and two outputs. A failed load is recorded with EXPECT,
// since ASSERT cannot be used in a function that returns a value, and gives null, so callers must
// assert the pointer before they use it.
std::unique_ptr<ClapInstance> clap_synth(std::uint32_t block = 512) {
    auto instance = ClapInstance::load(VELMORA_TEST_SYNTH_CLAP, "org.velmora.tests.synth", kRate, block, 0, 2);
    EXPECT_TRUE(instance.ok()) << instance.error();
    return instance.ok() ? std::move(*instance) : nullptr;
}

std::unique_ptr<ClapInstance> clap_gain() {
    auto instance = ClapInstance::load(VELMORA_TEST_GAIN_CLAP, "org.velmora.tests.gain", kRate, 512, 2, 2);
    EXPECT_TRUE(instance.ok()) << instance.error();
    return instance.ok() ? std::move(*instance) : nullptr;
}

// Parameter ids by name: the two formats number them differently.
std::uint32_t id_named(PluginInstance& instance, const std::string& name) {
    for (const PluginParamInfo& param : instance.list_params()) {
        if (param.name == name) return param.id;
    }
    // The failure is recorded but does not stop the caller, which goes on with id 0. That may be a
    // real parameter, so later mismatches in the same test can follow from this one.
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}

// Three blocks of a little phrase, with the level and gain changed first.
std::vector<float> play_phrase(PluginInstance& synth, std::size_t block_frames) {
    synth.set_param(id_named(synth, "Level"), 0.8);
    synth.set_param(id_named(synth, "Gain dB"), 0.5);
    // The last argument is the frame within its own block and has to stay below block_frames; the
    // largest here is 200. Note 76 starts in the first block and ends in the third, so a sounding
    // note has to survive two block borders.
    const std::vector<std::vector<MidiEvent>> blocks = {
        {midi_note_on_at(0, 69, 127, 0), midi_note_on_at(0, 76, 64, 100)},
        {midi_note_off_at(0, 69, 0, 17)},
        {midi_note_on_at(3, 60, 100, 5), midi_note_off_at(0, 76, 0, 200)},
    };
    std::vector<float> rendered;
    BlockTransport transport{kRate, 120.0, 0, true};
    for (const auto& events : blocks) {
        // The block starts at 0.25 rather than at zero, so a build that adds to the buffer or
        // leaves it alone differs from one that overwrites it.
        std::vector<float> block(block_frames * 2, 0.25f);
        EXPECT_EQ(synth.process_instrument(block, 2, events, transport), ProcessStatus::Ok);
        rendered.insert(rendered.end(), block.begin(), block.end());
        // The position counts frames, not interleaved samples: a 256-frame block holds 512 floats
        // but moves it by 256.
        transport.position_samples += static_cast<std::int64_t>(block_frames);
    }
    return rendered;
}

// The size check guards the indexing below. An ASSERT leaves only this helper, at the first
// differing sample, and the calling test carries on.
void expect_same_samples(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-6f) << "sample " << i;
}

TEST(ClapProcess, SynthSoundsLikeItsVst3Twin) {
    auto vst3 = Vst3Instance::load(VELMORA_TEST_SYNTH_VST3, kRate, 512, 2, 0);
    ASSERT_TRUE(vst3.ok()) << vst3.error();
    auto clap = clap_synth();
    ASSERT_TRUE(clap);
    const auto expected = play_phrase(**vst3, 256);
    const auto got = play_phrase(*clap, 256);
    expect_same_samples(got, expected);
    // Not silence: the phrase is heard at all.
    EXPECT_GT(std::abs(got[2 * 50]), 0.01f);
}

TEST(ClapProcess, LongBlocksAreSplitWithoutChangingTheSound) {
    // Two fresh instances are needed, as each phrase must start from the same state. With parts of
    // 100 frames the events at 100 and 200 fall on the first frame of a part, where a wrong offset
    // would show.
    auto whole = clap_synth(1024);
    auto split = clap_synth(100);  // every 300-frame block goes through in three parts and a bit
    ASSERT_TRUE(whole && split);
    expect_same_samples(play_phrase(*split, 300), play_phrase(*whole, 300));
}

TEST(ClapProcess, GainSoundsLikeItsVst3TwinAndTheFormula) {
    auto vst3 = Vst3Instance::load(VELMORA_TEST_GAIN_VST3, kRate, 512, 2, 2);
    ASSERT_TRUE(vst3.ok()) << vst3.error();
    auto clap = clap_gain();
    ASSERT_TRUE(clap);
    EXPECT_EQ(clap->channel_counts(), (std::pair<std::size_t, std::size_t>{2, 2}));
    std::vector<float> input(64 * 2);
    // The sine runs over the interleaved index, so left and right carry different signals and
    // swapped channels would be noticed.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = std::sin(0.1f * static_cast<float>(i));
    std::vector<float> from_vst3(input.size()), from_clap(input.size());
    // The casts give both list elements one type, without which the loop's braced list could not
    // be deduced.
    for (PluginInstance* instance : {static_cast<PluginInstance*>(vst3->get()), static_cast<PluginInstance*>(clap.get())}) {
        instance->set_param(id_named(*instance, "Gain"), 0.75);  // -6 dB on -60..+12
    }
    ASSERT_EQ((*vst3)->process_effect(input, from_vst3, 2, {}, {}), ProcessStatus::Ok);
    ASSERT_EQ(clap->process_effect(input, from_clap, 2, {}, {}), ProcessStatus::Ok);
    expect_same_samples(from_clap, from_vst3);
    const float factor = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    // Agreement between the builds would not reveal an error they share, so one sample is checked
    // by hand. Index 11 is the right channel of frame 5: sin(1.1) is about 0.891, times 0.501
    // gives about 0.447. The new gain must therefore be fully in force by the sixth frame.
    EXPECT_NEAR(from_clap[11], input[11] * factor, 1e-6f);
}

TEST(ClapProcess, BufferEdgesAndErrors) {
    auto gain = clap_gain();
    ASSERT_TRUE(gain);
    // 1023 samples of 2 channels are 511 frames: the last sample is left alone.
    std::vector<float> input(1023, 0.5f), output(1023, 9.0f);
    ASSERT_EQ(gain->process_effect(input, output, 2, {}, {}), ProcessStatus::Ok);
    // Index 1021 is the right channel of frame 510, the last whole frame. The gain was never set
    // here, so 0.5 coming through also shows that the default leaves the level as it is.
    EXPECT_FLOAT_EQ(output[1021], 0.5f);
    EXPECT_FLOAT_EQ(output[1022], 9.0f);
    // No channels: nothing happens.
    ASSERT_EQ(gain->process_effect(input, output, 0, {}, {}), ProcessStatus::Ok);
    // An input shorter than the output fails before the plug-in is called.
    std::vector<float> short_input(10);
    std::vector<float> untouched(64, 3.0f);
    EXPECT_EQ(gain->process_effect(short_input, untouched, 2, {}, {}), ProcessStatus::InputTooSmall);
    EXPECT_FLOAT_EQ(untouched[0], 3.0f);
}

TEST(ClapProcess, PlaysInsideTheMixEngine) {
    testing::MixFixture mix;
    auto synth = clap_synth();
    auto gain = clap_gain();
    ASSERT_TRUE(synth && gain);
    // Parameters are set while the test still owns the plug-in; the moves below leave both
    // pointers empty.
    gain->set_param(0, 0.75);
    Track track;
    track.midi_notes = {new_piano_roll_note(0.0f, 1.0f, 69, 127)};
    TrackRuntime& runtime = mix.add_track(track);
    runtime.instrument = SharedPluginInstance(std::move(synth));
    runtime.effects = {SharedPluginInstance(std::move(gain))};
    ASSERT_TRUE(mix.run(256));
    const double factor = std::pow(10.0, -6.0 / 20.0);
    for (long frame = 0; frame < 256; frame += 37) {
        // Note 69 is 440 Hz, and 0.5 is the synth's amplitude at velocity 127 with its parameters
        // untouched. Frame 37 gives 0.501 * 0.5 * 0.847, about 0.212. The sine has to start at
        // phase zero on frame 0, so even one frame of delay would fail.
        const double expected = factor * 0.5 * std::sin(2.0 * std::numbers::pi / kRate * 440.0 * frame);
        EXPECT_NEAR(mix.output[frame * 2], expected, 1e-5f) << frame;
    }
}

}  // namespace
}  // namespace velmora
