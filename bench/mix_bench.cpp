// The per-block mix of a project of N QuillSynth tracks, each playing
// 8-voice chords from a decoded sample over an audio clip, at 48 kHz.
// "realtime" is the share of the block's own duration that the mix took.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <bit>
#include <memory>
#include <optional>

#include "app/mix/block_mix.h"

namespace velmora {
namespace {

constexpr float kRate = 48000.0f;

struct ChordProject {
    explicit ChordProject(std::size_t track_count, std::size_t frames) {
        auto tone = std::make_shared<DecodedAudio>();
        tone->channels = 2;
        tone->sample_rate = 48000;
        tone->samples.resize(48000 * 2 * 4);
        for (std::size_t i = 0; i < tone->samples.size(); ++i) tone->samples[i] = static_cast<float>((i / 2) % 200) / 200.0f - 0.5f;
        audio_cache.with([&](AudioCache& cache) { cache.insert("tone.wav", tone); });
        std::vector<ScheduledAudioClip> clips;
        for (std::size_t t = 0; t < track_count; ++t) {
            Track track;
            // A chord of 8 notes every 4 beats, each held 3.5 beats: 8 voices
            // sound nearly all the time.
            for (int bar = 0; bar < 64; ++bar) {
                for (int voice = 0; voice < 8; ++voice) {
                    track.midi_notes.push_back(new_piano_roll_note(static_cast<float>(bar) * 4.0f, 3.5f,
                                                                   static_cast<std::uint8_t>(48 + voice * 4), 100));
                }
            }
            track.quillsynth = default_quillsynth_state();
            track.quillsynth->samples = {{"tone.wav", "tone", 60, 1, 0, 0, 1, {0, 0, 0}}};
            TrackRuntime runtime = new_track_runtime(track);
            apply_quillsynth_state(runtime, track, true, audio_cache);
            tracks.push_back(runtime);
            mix_settings.with([](auto& list) { list.push_back({0.5f, false, false}); });
            ScheduledAudioClip clip;
            clip.path = std::make_shared<const std::string>("tone.wav");
            clip.track_index = t;
            clip.length_samples = 1ull << 40;
            clips.push_back(clip);
        }
        clip_schedule.set(clips);
        mix_state = new_mix_state(track_count, frames);
        output.assign(frames * 2, 0.0f);
    }

    MixInputs inputs() {
        return MixInputs{2,        kRate,          tempo_bits,    playhead,          loop_start,    loop_end,
                         restart,  song_playing,   tracks,        mix_settings,      meter_slots,   routes,
                         performance_slots,        clip_schedule, audio_cache,       false,         false,
                         mix_state};
    }

    std::atomic<std::uint32_t> tempo_bits{std::bit_cast<std::uint32_t>(120.0f)};
    std::atomic<std::uint64_t> playhead{0};
    std::atomic<std::uint64_t> loop_start{0};
    std::atomic<std::uint64_t> loop_end{0};
    std::atomic<bool> restart{false};
    std::atomic<bool> song_playing{true};
    std::vector<TrackRuntime> tracks;
    Locked<std::vector<TrackMixSettings>> mix_settings;
    Locked<std::vector<TrackMeterSlot>> meter_slots;
    Locked<std::vector<NodeRouteLink>> routes;
    Locked<std::vector<SharedPerformanceSlot>> performance_slots;
    Locked<std::vector<ScheduledAudioClip>> clip_schedule;
    Locked<AudioCache> audio_cache{AudioCache(kAppCacheBytes, kAppCacheEntries)};
    MixState mix_state;
    std::vector<float> output;
};

void BM_MixOutputBlock(benchmark::State& state) {
    const auto track_count = static_cast<std::size_t>(state.range(0));
    const auto frames = static_cast<std::size_t>(state.range(1));
    // 1: everything on the calling thread, as on a machine with one core;
    // 0: every core the pool may use.
    std::optional<tbb::global_control> one_core;
    if (state.range(2) == 1) one_core.emplace(tbb::global_control::max_allowed_parallelism, 1);
    ChordProject project(track_count, frames);
    MixInputs in = project.inputs();
    for (int i = 0; i < 4; ++i) mix_output_block(project.output, in);
    for (auto _ : state) {
        benchmark::DoNotOptimize(mix_output_block(project.output, in));
        benchmark::ClobberMemory();
    }
    // Time per block over the block's duration: 0.1 means 10% of real time.
    const double block_seconds = static_cast<double>(frames) / kRate;
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * block_seconds,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MixOutputBlock)
    ->ArgsProduct({{1, 8, 32, 128}, {128, 512}, {1, 0}})
    ->ArgNames({"tracks", "frames", "one_core"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
