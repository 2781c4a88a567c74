// The real VST3 and CLAP test plug-ins rendered offline: their output is
// computed sample for sample, with stored values, bypass flags and an effect
// that fails to load keeping its place in the chain.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "app/render/render_stream.h"
#include "app/render/render_to_file.h"
#include "app/core/logging.h"
#include "render/memory_sink.h"
#include "render/render_fixture.h"
#include "render/sound_file.h"
#include "support/effect_slots.h"

namespace velmora {
namespace {

using testing::RenderFixture;

// What the test synth plays for key 69 at full velocity from frame 0.
float synth_a440(std::size_t frame, double level, double gain) {
    const double step = 2.0 * std::numbers::pi / 48000.0;
    return static_cast<float>(gain * (level * std::sin(step * 440.0 * static_cast<double>(frame))));
}

// The test gain's normalised value for a gain in dB (-60..+12).
float gain_param(float db) { return (db + 60.0f) / 72.0f; }

// The VST3 synth lists its parameters after DPF's hidden MIDI controller
// ones; the gain (no MIDI input) and the CLAP builds start at 0.
constexpr std::uint32_t kVst3SynthLevel = 2080;
constexpr std::uint32_t kClapSynthLevel = 0;
constexpr std::uint32_t kGain = 0;

struct PluginCase {
    const char* name;
    std::filesystem::path synth;
    std::filesystem::path gain;
    std::uint32_t level_id;
};

class RenderPlugins : public RenderFixture {
protected:
    // The synth at level 1 playing A4 over the whole range; effects: one
    // that cannot load, a bypassed gain at -60 dB, a gain at -6 dB.
    RenderJob chain_job(const PluginCase& c) {
        RenderJob job = job_over(0.0f, 0.25f);
        RenderTrack track;
        track.track_index = 0;
        track.instrument_path = install(c.synth);
        track.instrument_params = {{std::nullopt, c.level_id, 1.0f}};
        track.notes = {PianoRollNote{0.0f, 4.0f, 69, 127}};
        const std::string gain = install(c.gain);
        track.effects = {
            testing::effect_slot("synths/Missing/Missing" + c.gain.extension().string(),
                                 {{std::nullopt, kGain, gain_param(0.0f)}}),
            testing::bypassed(testing::effect_slot(gain, {{std::nullopt, kGain, gain_param(-60.0f)}})),
            testing::effect_slot(gain, {{std::nullopt, kGain, gain_param(-6.0f)}})};
        job.tracks = {track};
        job.output_path = out("mix.wav");
        return job;
    }
};

TEST_F(RenderPlugins, ChainKeepsTheSlotOfAnEffectThatFailedToLoad) {
    const PluginCase cases[] = {{"vst3", testing::synth_vst3(), testing::gain_vst3(), kVst3SynthLevel},
                                {"clap", testing::synth_clap(), testing::gain_clap(), kClapSynthLevel}};
    for (const PluginCase& c : cases) {
        std::ostringstream log;
        auto logger = log_target(kLogRender);
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
        logger->sinks().push_back(sink);
        RenderJob job = chain_job(c);
        make_runtimes(job);
        const auto result = render_to_file(job, ExportFormat::Wav, progress.done, progress.total, runtimes, cache);
        logger->sinks().pop_back();
        ASSERT_TRUE(result) << c.name << ": " << result.error();

        const auto sound = testing::read_sound_file(out("mix.wav"));
        ASSERT_TRUE(sound);
        ASSERT_EQ(sound->frames, 6000) << c.name;
        const double gain = std::pow(10.0, -6.0 / 20.0);
        for (std::size_t f = 0; f < 6000; f += 7) {
            const float expected = synth_a440(f, 1.0, 1.0) * static_cast<float>(gain);
            ASSERT_NEAR(sound->samples[2 * f], expected, 1e-6f) << c.name << " frame " << f;
            ASSERT_NEAR(sound->samples[2 * f + 1], expected, 1e-6f) << c.name << " frame " << f;
        }
        EXPECT_NE(log.str().find("track 1"), std::string::npos) << c.name << ": " << log.str();
        EXPECT_NE(log.str().find("Missing"), std::string::npos) << c.name << ": " << log.str();
    }
}

TEST_F(RenderPlugins, MemoryRenderOfAReleaseJobMatchesTheWavRender) {
    // Starting mid-note in Release mode: both renders send the same
    // note-offs first, so the held note (begun before the range) stays silent
    // and the note inside the range sounds the same in both.
    RenderJob job = job_over(1.0f, 1.5f);
    job.tail_mode = RenderTailMode::Release;
    RenderTrack track;
    track.track_index = 0;
    track.instrument_path = install(testing::synth_vst3());
    track.notes = {PianoRollNote{0.0f, 4.0f, 60, 100}, PianoRollNote{1.25f, 0.1f, 69, 127}};
    job.tracks = {track};
    job.output_path = out("mix.wav");
    make_runtimes(job);
    ASSERT_TRUE(render_to_file(job, ExportFormat::Wav, progress.done, progress.total, runtimes, cache));
    testing::MemorySink sink;
    ASSERT_TRUE(render_stream(job, progress.done, 0, runtimes, cache, sink));
    const std::vector<float>& memory = sink.samples;
    const auto sound = testing::read_sound_file(out("mix.wav"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples, memory);
    EXPECT_EQ(progress.done.load(), 12000u);
    // Silent until the second note at 1.25 beats (6000 frames in).
    EXPECT_EQ(testing::peak_of(std::vector<float>(memory.begin(), memory.begin() + 12000)), 0.0f);
    EXPECT_NEAR(memory[2 * 6010], synth_a440(10, 0.5, 1.0), 1e-6f);
}

TEST_F(RenderPlugins, InstrumentAndEffectAutomationIsReadAtEachBlockStart) {
    RenderJob job = job_over(0.0f, 0.25f, 3000);
    RenderTrack track;
    track.track_index = 0;
    track.instrument_path = install(testing::synth_vst3());
    track.instrument_params = {{std::nullopt, kVst3SynthLevel, 1.0f}};
    track.notes = {PianoRollNote{0.0f, 4.0f, 69, 127}};
    track.effects = {testing::effect_slot(install(testing::gain_vst3()))};
    // Effect 0's gain: 0 dB at the first block, -6 dB from 0.125 beats (frame 3000) on.
    AutomationLane lane;
    lane.param_id = kGain;
    lane.target = AutomationTarget::effect(0);
    lane.points = {AutomationPoint{0.0f, gain_param(0.0f)}, AutomationPoint{0.12f, gain_param(0.0f)},
                   AutomationPoint{0.125f, gain_param(-6.0f)}};
    track.automation_lanes = {lane};
    job.tracks = {track};
    job.output_path = out("mix.wav");
    make_runtimes(job);
    ASSERT_TRUE(render_to_file(job, ExportFormat::Wav, progress.done, progress.total, runtimes, cache));
    const auto sound = testing::read_sound_file(out("mix.wav"));
    ASSERT_TRUE(sound);
    EXPECT_NEAR(sound->samples[2 * 100], synth_a440(100, 1.0, 1.0), 1e-6f);
    const float later = synth_a440(3100, 1.0, 1.0) * static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    EXPECT_NEAR(sound->samples[2 * 3100], later, 1e-6f);
}

// A track's level scales it in the render as in live playback, above 1
// too; a negative level, or one that is not a number, silences the track
// instead of playing it inverted.
TEST_F(RenderPlugins, TheTrackLevelScalesTheMixAndNeverInvertsIt) {
    struct Case {
        float level;
        float gain;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{1.5f, 1.5f}, Case{0.5f, 0.5f}, Case{-1.0f, 0.0f}, Case{nan, 0.0f}}) {
        SCOPED_TRACE(c.level);
        RenderJob job = job_over(0.0f, 0.25f);
        RenderTrack track;
        track.track_index = 0;
        track.instrument_path = install(testing::synth_vst3());
        track.notes = {PianoRollNote{0.0f, 4.0f, 69, 127}};
        track.level = c.level;
        job.tracks = {track};
        make_runtimes(job);
        testing::MemorySink sink;
        ASSERT_TRUE(render_stream(job, progress.done, 0, runtimes, cache, sink));
        ASSERT_EQ(sink.samples.size(), 12000u);
        for (std::size_t f = 0; f < 6000; f += 7) {
            ASSERT_NEAR(sink.samples[2 * f], synth_a440(f, 0.5, 1.0) * c.gain, 1e-6f) << "frame " << f;
        }
    }
}

}  // namespace
}  // namespace velmora
