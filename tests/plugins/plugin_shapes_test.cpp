// Plug-in shapes that third-party plug-ins have and the simple test
// plug-ins lack, run through both hosts: an effect with a sidechain input, a
// side output and a meter (an output parameter), an instrument that follows
// the bar, and a plug-in with no audio output at all.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "support/mix_fixture.h"
#include "support/probe_log_reader.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

using testing::position_of;
using testing::probe_calls;
using testing::ScopedEnv;
using testing::TempFolder;

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 64;

enum class Format { Vst3, Clap };

const char* name_of(Format format) { return format == Format::Vst3 ? "VST3" : "CLAP"; }

Result<std::unique_ptr<PluginInstance>> load(Format format, const char* vst3_path, const char* clap_path,
                                             const char* clap_id, std::size_t inputs) {
    if (format == Format::Vst3) {
        auto loaded = Vst3Instance::load(vst3_path, kRate, 512, 2, inputs);
        if (!loaded) return fail(loaded.error());
        return std::unique_ptr<PluginInstance>(std::move(*loaded));
    }
    auto loaded = ClapInstance::load(clap_path, clap_id, kRate, 512, inputs, 2);
    if (!loaded) return fail(loaded.error());
    return std::unique_ptr<PluginInstance>(std::move(*loaded));
}

std::unique_ptr<PluginInstance> load_sidechain(Format format) {
    auto loaded = load(format, VELMORA_TEST_SIDECHAIN_VST3, VELMORA_TEST_SIDECHAIN_CLAP, "org.velmora.tests.sidechain", 2);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? std::move(*loaded) : nullptr;
}

std::unique_ptr<PluginInstance> load_metronome(Format format) {
    auto loaded = load(format, VELMORA_TEST_METRONOME_VST3, VELMORA_TEST_METRONOME_CLAP, "org.velmora.tests.metronome", 0);
    EXPECT_TRUE(loaded.ok()) << loaded.error();
    return loaded.ok() ? std::move(*loaded) : nullptr;
}

// DPF prints this for every check a host's call fails.
bool dpf_complained(const std::string& printed) { return printed.find("assertion failure") != std::string::npos; }

// The effect halves its main input and adds its sidechain: with the
// sidechain silent and the side output kept apart, the track comes out at
// exactly half. Its meter moves every block, so the plug-in reports it every
// block, and the host takes each report without a complaint.
TEST(PluginShapes, SidechainEffectsRunOnTheirMainInput) {
    for (Format format : {Format::Vst3, Format::Clap}) {
        SCOPED_TRACE(name_of(format));
        ::testing::internal::CaptureStderr();
        auto effect = load_sidechain(format);
        bool all_processed = effect != nullptr;
        std::vector<float> input(kBlock * 2), output(kBlock * 2);
        for (int block = 0; effect && block < 8; ++block) {
            for (std::size_t i = 0; i < input.size(); ++i) {
                input[i] = static_cast<float>((block + 1) * 0.1 * ((i % 7) / 7.0 - 0.3));
            }
            all_processed &= effect->process_effect(input, output, 2, {}, {}) == ProcessStatus::Ok;
            for (std::size_t i = 0; i < input.size(); ++i) {
                ASSERT_EQ(output[i], static_cast<float>(0.5 * static_cast<double>(input[i]))) << block << " " << i;
            }
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(effect);
        EXPECT_TRUE(all_processed);
        EXPECT_EQ(effect->channel_counts(), (std::pair<std::size_t, std::size_t>{2, 2}));
        EXPECT_FALSE(dpf_complained(printed)) << printed;
    }
}

// In a track's chain the effect processes the instrument's sound: the track
// is not left dry.
TEST(PluginShapes, SidechainEffectsProcessTheirTrack) {
    for (Format format : {Format::Vst3, Format::Clap}) {
        SCOPED_TRACE(name_of(format));
        testing::MixFixture mix;
        auto effect = load_sidechain(format);
        ASSERT_TRUE(effect);
        Track track;
        track.midi_notes = {new_piano_roll_note(0.0f, 1.0f, 69, 127)};
        TrackRuntime& runtime = mix.add_track(track);
        runtime.instrument = SharedPluginInstance(std::make_unique<testing::TestInstrument>());
        runtime.effects = {SharedPluginInstance(std::move(effect))};
        ASSERT_TRUE(mix.run(256));
        // The test instrument plays 0.1 per held key; the effect halves it.
        for (std::size_t frame = 8; frame < 256; frame += 31) EXPECT_FLOAT_EQ(mix.output[frame * 2], 0.05f) << frame;
    }
}

// The metronome sounds its beat in the bar (beat / 8) when the host's
// transport says where the bar is, and nothing otherwise. At 120 beats a
// minute a beat is 24000 frames.
TEST(PluginShapes, BarFollowingInstrumentsSoundTheirBeat) {
    const struct {
        std::int64_t position;
        float expected;
    } cases[] = {
        {0, 1 / 8.0f},               // bar 1, beat 1
        {2 * 24000, 3 / 8.0f},       // bar 1, beat 3
        {5 * 24000, 2 / 8.0f},       // bar 2, beat 2
        {7 * 24000 + 100, 4 / 8.0f}, // just past bar 2, beat 4
    };
    for (Format format : {Format::Vst3, Format::Clap}) {
        SCOPED_TRACE(name_of(format));
        auto metronome = load_metronome(format);
        ASSERT_TRUE(metronome);
        for (const auto& c : cases) {
            std::vector<float> output(kBlock * 2, -1.0f);
            const BlockTransport transport{kRate, 120.0, c.position, true};
            ASSERT_EQ(metronome->process_instrument(output, 2, {}, transport), ProcessStatus::Ok);
            for (float sample : output) ASSERT_EQ(sample, c.expected) << c.position;
        }
    }
}

// A plug-in that makes no sound would silence its track: both hosts refuse
// it at load, so the track plays on without it.
TEST(PluginShapes, PluginsWithoutAudioOutputAreRefused) {
    for (Format format : {Format::Vst3, Format::Clap}) {
        SCOPED_TRACE(name_of(format));
        TempFolder temp;
        ScopedEnv log("VELMORA_PROBE_LOG", (temp / "probe.log").string());
        ScopedEnv failures("VELMORA_PROBE_FAIL", std::string("no_output"));
        auto loaded = load(format, VELMORA_PROBE_VST3, VELMORA_PROBE_CLAP, "org.velmora.tests.probe", 2);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), format == Format::Vst3 ? "Plugin error: VST3 has no audio output buses"
                                                         : "Plugin error: CLAP has no audio output ports");
        // Refused before it was ever activated, and destroyed.
        const auto calls = probe_calls(temp / "probe.log");
        const std::string activate = format == Format::Vst3 ? "component.setActive" : "plugin.activate";
        const std::string destroy = format == Format::Vst3 ? "component.terminate" : "plugin.destroy";
        EXPECT_EQ(position_of(calls, activate), calls.size());
        EXPECT_LT(position_of(calls, destroy), calls.size());
    }
}

}  // namespace
}  // namespace velmora
