#pragma once
// One busy project for render tests: a sampler track with two samples and an
// effect chain (one effect bypassed, one automated), a test-synth track with
// automation above unity level, and an audio clip track ducked by the synth.
// It renders offline, or plays block by block through the live mix with
// instances of its own set up as the render sets up its instances.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "app/mix/block_mix.h"
#include "app/model/plugin_path_kinds.h"
#include "app/render/project_render_jobs.h"
#include "app/render/render_prep.h"
#include "app/render/render_range.h"
#include "app/render/render_stream.h"
#include "tests/render/memory_sink.h"
#include "render/render_fixture.h"
#include "support/mix_fixture.h"
#include "support/effect_slots.h"

namespace velmora::testing {

inline constexpr std::uint32_t kBusyRate = 48000;
inline constexpr std::size_t kBusyBlock = 256;
// The VST3 synth lists its parameters after DPF's hidden MIDI controller ones.
inline constexpr std::uint32_t kVst3SynthLevel = 2080;
inline constexpr std::uint32_t kGain = 0;

inline float gain_param(float db) { return (db + 60.0f) / 72.0f; }

// A decaying tone, `channels` wide, at `rate`.
inline SharedAudio tone(std::size_t frames, std::uint32_t rate, float hz, std::uint16_t channels) {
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

class BusyProject : public RenderFixture {
protected:
    // Track 0: the sampler (two samples, Random mode) with a bypassed and an
    // automated effect. Track 1: the test synth with automation, above unity
    // level, the sidechain's source. Track 2: an audio clip at another rate,
    // ducked by track 1.
    void SetUp() override {
        job = job_over(0.0f, 3.9f, kBusyBlock);  // the last block is shorter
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
        sampler_job.effects = {
            testing::bypassed(testing::effect_slot(gain_vst3, {{std::nullopt, kGain, gain_param(-60.0f)}})),
            testing::effect_slot(gain_clap, {{std::nullopt, kGain, gain_param(0.0f)}})};
        sampler_job.automation_lanes = {
            {"Gain", kGain, AutomationTarget::effect(1), {{0.0f, gain_param(-12.0f)}, {3.0f, gain_param(3.0f)}}}};

        RenderTrack synth;
        synth.track_index = 1;
        synth.instrument_path = install(testing::synth_vst3());
        synth.instrument_params = {{std::nullopt, kVst3SynthLevel, 0.7f}};
        synth.notes = {new_piano_roll_note(0.0f, 1.0f, 57, 100), new_piano_roll_note(0.5f, 2.0f, 64, 90),
                       new_piano_roll_note(2.01f, 0.0f, 69, 127), new_piano_roll_note(2.5f, 1.2f, 45, 110)};
        synth.automation_lanes = {{"Level", kVst3SynthLevel, AutomationTarget::instrument(), {{0.0f, 0.2f}, {3.5f, 1.0f}}}};
        synth.effects = {testing::effect_slot(gain_clap, {{std::nullopt, kGain, gain_param(-3.0f)}})};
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

    // The project's tracks as the engine gets them: every sampler track with
    // the sampler's settings.
    Track project_track(std::size_t t) const {
        const RenderTrack& job_track = job.tracks[t];
        Track track = job_track.instrument_path == std::string(kQuillSynthPath) ? sampler_track : Track{};
        track.midi_notes = job_track.notes;
        track.automation_lanes = job_track.automation_lanes;
        track.effects = job_track.effects;
        return track;
    }

    void cache_samples(Locked<AudioCache>& audio_cache) const {
        for (const auto& [path, audio] : samples) audio_cache.lock()->insert(path, audio);
    }

    // The engine handles and cached samples the render reads.
    void use_project_runtimes() {
        cache_samples(cache);
        runtimes.clear();
        for (std::size_t t = 0; t < job.tracks.size(); ++t) runtimes.push_back(new_track_runtime(project_track(t)));
    }

    std::vector<float> render_offline() {
        use_project_runtimes();
        MemorySink sink;
        EXPECT_TRUE(render_stream(job, progress.done, 0, runtimes, cache, sink));
        return sink.samples;
    }

    // The live mix with instances of its own, set up as the render sets up
    // its instances (stored values, all-notes-off, two silent blocks), and
    // stepped block by block from the playhead at 0.
    std::vector<float> play_live() {
        testing::MixFixture live(2, static_cast<float>(kBusyRate), job.tempo_bpm);
        std::vector<PreparedTrack> prepared = instantiate_render_plugins(job, 2);
        for (PreparedTrack& track : prepared) restore_render_plugins(track);
        const BlockTransport transport{static_cast<double>(kBusyRate), job.tempo_bpm, 0, true};
        send_render_panic(prepared, 2, kBusyBlock, transport);
        preroll_plugins(prepared, 2, kBusyBlock, 2, transport);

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
        for (std::uint64_t done = 0; done < total; done += kBusyBlock) {
            live.run(static_cast<std::size_t>(std::min<std::uint64_t>(kBusyBlock, total - done)));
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

}  // namespace velmora::testing
