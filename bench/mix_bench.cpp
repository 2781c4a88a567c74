// The per-block mix of a project of N QuillSynth tracks, each playing
// 8-voice chords from a decoded sample over an audio clip, at 48 kHz.
// "realtime" is the share of the block's own duration that the mix took.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <memory>
#include <optional>

#include "support/mix_fixture.h"

namespace velmora {
namespace {

constexpr float kRate = 48000.0f;

struct ChordProject : testing::MixFixture {
    ChordProject(std::size_t track_count, std::size_t frames) : MixFixture(2, kRate) {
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
            apply_quillsynth_state(add_track(track, {0.5f, false, false}), track, true, audio_cache);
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
