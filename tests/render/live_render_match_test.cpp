// Live playback and the render run every track through the same pipeline:
// one busy project, stepped block by block through the live mix and
// rendered offline, gives the same samples, bit for bit. Both sides sum the
// same floats in the same order, so no tolerance is needed.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "app/mix/block_mix.h"
#include "app/render/render_job_builders.h"
#include "app/render/render_prep.h"
#include "app/render/render_range.h"
#include "app/render/render_stream.h"
#include "render/render_fixture.h"
#include "render/sound_file.h"
#include "support/mix_fixture.h"

namespace velmora {
namespace {

using testing::RenderFixture;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kBlock = 256;
// The VST3 synth lists its parameters after DPF's hidden MIDI controller ones.
constexpr std::uint32_t kVst3SynthLevel = 2080;
constexpr std::uint32_t kGain = 0;

float gain_param(float db) { return (db + 60.0f) / 72.0f; }

// A decaying tone, `channels` wide, at `rate`.
SharedAudio tone(std::size_t frames, std::uint32_t rate, float hz, std::uint16_t channels) {
    auto audio = std::make_shared<DecodedAudio>();
    audio->channels = channels;
    audio->sample_rate = rate;
    for (std::size_t n = 0; n < frames; ++n) {
        const float t = static_cast<float>(n) / static_cast<float>(rate);
        for (std::uint16_t c = 0; c < channels; ++c) {
            const float phase = 2.0f * std::numbers::pi_v<float> * hz * (t + 0.001f * static_cast<float>(c));
            audio->samples.push_back(0.4f * std::sin(phase) * std::exp(-t * 2.0f));
        }
    }
    return audio;
}

class LiveAndRender : public RenderFixture {
protected:
    // Track 0: the sampler (two samples, Random mode) with a bypassed and an
    // automated effect. Track 1: the test synth with automation, above unity
    // level, the sidechain's source. Track 2: an audio clip at another rate,
    // ducked by track 1.
    void SetUp() override {
        job = job_over(0.0f, 3.9f, kBlock);  // the last block is shorter
        const std::string gain_vst3 = install(testing::gain_vst3());
        const std::string gain_clap = install(testing::gain_clap());

        Track sampler;
        sampler.quillsynth = default_quillsynth_state();
        sampler.quillsynth->samples = {{"low.wav", "low", 48, 1.0f, -0.3f, 0.0f, 1.0f, {}},
                                       {"high.wav", "high", 72, 0.8f, 0.4f, 0.1f, 0.9f, {}}};
        for (int step = 0; step < 15; ++step) {
            sampler.midi_notes.push_back(new_piano_roll_note(0.25f * static_cast<float>(step), 0.3f,
                                                             static_cast<std::uint8_t>(50 + (step * 5) % 17),
                                                             static_cast<std::uint8_t>(60 + step * 4)));
        }
        RenderTrack sampler_job = build_render_track(false, 0, sampler);
        sampler_job.level = 0.8f;
        sampler_job.effect_paths = {gain_vst3, gain_clap};
        sampler_job.effect_clap_ids = {std::nullopt, std::nullopt};
        sampler_job.effect_bypass = {true, false};
        sampler_job.effect_param_ids = {{kGain}, {kGain}};
        sampler_job.effect_param_values = {{gain_param(-60.0f)}, {gain_param(0.0f)}};
        sampler_job.automation_lanes = {
            {"Gain", kGain, AutomationTarget::effect(1), {{0.0f, gain_param(-12.0f)}, {3.0f, gain_param(3.0f)}}}};

        RenderTrack synth;
        synth.track_index = 1;
        synth.instrument_path = install(testing::synth_vst3());
        synth.param_ids = {kVst3SynthLevel};
        synth.param_values = {0.7f};
        synth.notes = {new_piano_roll_note(0.0f, 1.0f, 57, 100), new_piano_roll_note(0.5f, 2.0f, 64, 90),
                       new_piano_roll_note(2.01f, 0.0f, 69, 127), new_piano_roll_note(2.5f, 1.2f, 45, 110)};
        synth.automation_lanes = {{"Level", kVst3SynthLevel, AutomationTarget::instrument(), {{0.0f, 0.2f}, {3.5f, 1.0f}}}};
        synth.effect_paths = {gain_clap};
        synth.effect_param_ids = {{kGain}};
        synth.effect_param_values = {{gain_param(-3.0f)}};
        synth.level = 1.2f;

        RenderTrack clips;
        clips.track_index = 2;
        clips.level = 0.5f;

        job.tracks = {sampler_job, synth, clips};
        ScheduledAudioClip clip;
        clip.path = std::make_shared<const std::string>("loop.wav");
        clip.track_index = 2;
        clip.start_sample = 6000;
        clip.length_samples = 80000;
        clip.offset_samples = 100;
        clip.gain = 0.7f;
        job.audio_clips = {clip};
        job.audio_data = {{"loop.wav", tone(44100, 44100, 110.0f, 2)}};
        NodeRouteLink duck;
        duck.from_track = 1;
        duck.to_track = 2;
        duck.kind = NodeRouteKind::AudioSidechain;
        duck.enabled = true;
        duck.sidechain_amount = 0.8f;
        duck.sidechain_attack_ms = 5.0f;
        duck.sidechain_release_ms = 60.0f;
        duck.sidechain_threshold_db = -24.0f;
        job.routes = {duck};

        sampler_track = sampler;
        samples = {{"low.wav", tone(24000, 48000, 220.0f, 1)}, {"high.wav", tone(30000, 44100, 330.0f, 2)}};
    }

    // The project's tracks as the engine gets them: the sampler's settings
    // and samples for track 0.
    Track project_track(std::size_t t) const {
        const RenderTrack& job_track = job.tracks[t];
        Track track = t == 0 ? sampler_track : Track{};
        track.midi_notes = job_track.notes;
        track.automation_lanes = job_track.automation_lanes;
        track.effect_bypass = job_track.effect_bypass;
        return track;
    }

    void cache_samples(Locked<AudioCache>& audio_cache) const {
        for (const auto& [path, audio] : samples) audio_cache.lock()->insert(path, audio);
    }

    std::vector<float> render_offline() {
        cache_samples(cache);
        runtimes.clear();
        for (std::size_t t = 0; t < job.tracks.size(); ++t) runtimes.push_back(new_track_runtime(project_track(t)));
        std::vector<float> mix;
        const auto rendered = render_stream(job, progress.done, 0, runtimes, cache, [&](std::span<const float> block, std::size_t) {
            mix.insert(mix.end(), block.begin(), block.end());
            return Result<void>();
        });
        EXPECT_TRUE(rendered);
        return mix;
    }

    // The live mix with instances of its own, set up as the render sets up
    // its instances (stored values, all-notes-off, two silent blocks), and
    // stepped block by block from the playhead at 0.
    std::vector<float> play_live() {
        testing::MixFixture live(2, static_cast<float>(kRate), job.tempo_bpm);
        std::vector<PreparedTrack> prepared = instantiate_render_plugins(job, 2);
        for (PreparedTrack& track : prepared) restore_render_plugins(track);
        const BlockTransport transport{static_cast<double>(kRate), job.tempo_bpm, 0, true};
        send_render_panic(prepared, 2, kBlock, transport);
        preroll_plugins(prepared, 2, kBlock, 2, transport);

        cache_samples(live.audio_cache);
        for (std::size_t t = 0; t < job.tracks.size(); ++t) {
            TrackRuntime& runtime = live.add_track(project_track(t), {job.tracks[t].level, false, false});
            if (prepared[t].instrument) runtime.instrument.emplace(std::move(prepared[t].instrument));
            for (std::unique_ptr<PluginInstance>& effect : prepared[t].effects) {
                runtime.effects.push_back(effect ? std::optional(SharedPluginInstance(std::move(effect))) : std::nullopt);
            }
        }
        live.clip_schedule.set(job.audio_clips);
        live.audio_cache.lock()->insert("loop.wav", job.audio_data.at("loop.wav"));
        live.routes.set(job.routes);

        const std::uint64_t total = render_range(job).total_frames;
        std::vector<float> mix;
        track_peaks.assign(job.tracks.size(), 0.0f);
        for (std::uint64_t done = 0; done < total; done += kBlock) {
            live.run(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, total - done)));
            mix.insert(mix.end(), live.output.begin(), live.output.end());
            for (std::size_t t = 0; t < track_peaks.size(); ++t) {
                track_peaks[t] = std::max(track_peaks[t], live.tracks[t].state->peak.load());
            }
        }
        return mix;
    }

    RenderJob job;
    Track sampler_track;
    std::vector<std::pair<std::string, SharedAudio>> samples;
    std::vector<float> track_peaks;  // each track's loudest block in live playback
};

TEST_F(LiveAndRender, BusyProjectSoundsTheSameBlockForBlock) {
    const std::vector<float> rendered = render_offline();
    const std::vector<float> live = play_live();

    ASSERT_EQ(rendered.size(), 2u * 93600u);
    ASSERT_EQ(live.size(), rendered.size());
    std::size_t differing = 0;
    std::size_t first = live.size();
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (std::bit_cast<std::uint32_t>(live[i]) == std::bit_cast<std::uint32_t>(rendered[i])) continue;
        if (differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at sample " << first << ": live " << live[first] << ", render "
                             << rendered[first];
    // Every track is heard.
    for (std::size_t t = 0; t < track_peaks.size(); ++t) EXPECT_GT(track_peaks[t], 0.05f) << "track " << t;
}

// What only live playback has stays out of a render: the sampler's live
// input waits in its queue for playback instead of sounding in the file.
TEST_F(LiveAndRender, RenderLeavesTheLiveInputQueued) {
    job.tracks.resize(1);
    job.tracks[0].effect_paths.clear();
    job.routes.clear();
    job.audio_clips.clear();
    const std::vector<float> quiet = render_offline();
    const std::vector<MidiEvent> queued = {midi_note_on(0, 60, 127)};
    runtimes[0].state->live_midi.set(queued);
    cache_samples(cache);
    std::vector<float> rendered;
    ASSERT_TRUE(render_stream(job, progress.done, 0, runtimes, cache, [&](std::span<const float> block, std::size_t) {
        rendered.insert(rendered.end(), block.begin(), block.end());
        return Result<void>();
    }));
    EXPECT_EQ(rendered, quiet);
    EXPECT_EQ(runtimes[0].state->live_midi.get(), queued);
}

}  // namespace
}  // namespace velmora
