// Whole renders of generated 16-track projects at 120 bpm, each 60 s of
// music plus the 2 s release tail, into a 32-bit float WAV at 48 kHz (see
// render_project.h for how a run renders and what its counters mean). Every
// benchmark runs on one CPU (one_core:1) and on every core the thread pool
// may use (one_core:0). The audio clip benchmark also runs with its files
// decoded by the render (decoded_before:0, where the peak memory tells what
// decoding costs) and decoded before it (decoded_before:1).

#include <optional>
#include <string>
#include <vector>

#include "render_project.h"

namespace velmora::bench {
namespace {

namespace fs = std::filesystem;

const std::string kToneSample = "samples/tone.wav";

bool write_tone_sample(const fs::path& folder) { return write_tone(folder / kToneSample, 1.0f, 261.63f, 1, 1.5f); }

// Each track plays an eighth-note QuillSynth line, a 2 s audio loop laid end
// to end under it and one test gain effect (VST3 and CLAP in turn).
std::optional<fs::path> mixed_project() {
    const std::string name = "Bench";
    const fs::path folder = bench_root() / name;
    const std::string loop = "audio/loop.wav";
    if (!write_tone_sample(folder) || !write_tone(folder / loop, 2.0f, 110.0f, 1, 1.5f)) return std::nullopt;
    const std::string effects[] = {install_plugin(VELMORA_TEST_GAIN_VST3), install_plugin(VELMORA_TEST_GAIN_CLAP)};
    std::vector<Track> tracks;
    for (int t = 0; t < kBenchTracks; ++t) {
        Track track = sampler_line_track(t, kToneSample, kBenchBeats);
        add_audio_clips(track, t, loop, 4.0f, kBenchBeats);
        track.effects = {EffectSlot{effects[t % 2], std::nullopt, false, {}, {}}};
        tracks.push_back(track);
    }
    return save_bench_project(name, tracks);
}

// Each track plays an eighth-note QuillSynth line; nothing else.
std::optional<fs::path> sampler_project() {
    const std::string name = "Sampler";
    if (!write_tone_sample(bench_root() / name)) return std::nullopt;
    std::vector<Track> tracks;
    for (int t = 0; t < kBenchTracks; ++t) tracks.push_back(sampler_line_track(t, kToneSample, kBenchBeats));
    return save_bench_project(name, tracks);
}

// Each track plays a file of its own: 60 s of stereo audio in one clip.
std::optional<fs::path> audio_clip_project() {
    const std::string name = "AudioClips";
    std::vector<Track> tracks;
    for (int t = 0; t < kBenchTracks; ++t) {
        const std::string file = "audio/track" + std::to_string(t + 1) + ".wav";
        if (!write_tone(bench_root() / name / file, 60.0f, 110.0f + 20.0f * static_cast<float>(t), 2, 0.02f)) {
            return std::nullopt;
        }
        Track track = bench_track(t);
        add_audio_clips(track, t, file, kBenchBeats, kBenchBeats);
        tracks.push_back(track);
    }
    return save_bench_project(name, tracks);
}

void BM_RenderProjectToWav(benchmark::State& state) {
    static const std::optional<fs::path> project = mixed_project();
    run_render_benchmark(state, project, Decoding::InRender);
}

void BM_RenderSamplerTracks(benchmark::State& state) {
    static const std::optional<fs::path> project = sampler_project();
    run_render_benchmark(state, project, Decoding::InRender);
}

void BM_RenderAudioClipTracks(benchmark::State& state) {
    static const std::optional<fs::path> project = audio_clip_project();
    run_render_benchmark(state, project, state.range(1) == 1 ? Decoding::Before : Decoding::InRender);
}

BENCHMARK(BM_RenderProjectToWav)->ArgName("one_core")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSamplerTracks)->ArgName("one_core")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAudioClipTracks)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"one_core", "decoded_before"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench
