// The render of a generated 16-track project: each track plays an
// eighth-note QuillSynth line from a sample, an audio loop and one test gain
// effect (VST3 and CLAP in turn), for 60 s of music at 120 bpm plus the
// 2 s release tail, into a 32-bit float WAV at 48 kHz. The project is loaded
// once; each run is a Render command as the application starts it (plug-in
// loading, clip decoding and the file included). "realtime_factor" is
// seconds of audio written per second of render; "cpu_realtime_factor" the
// same per second of CPU time used by the whole process, which other load on
// the machine disturbs less.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/render/wav_writer.h"
#include "app/shell/daw_app.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr int kTracks = 16;
constexpr float kBeats = 120.0f;  // 60 s at 120 bpm
constexpr std::uint32_t kRate = 48000;

bool write_mono(const fs::path& path, float seconds, float hz) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const float t = static_cast<float>(n) / kRate;
        samples[n] = 0.3f * std::sin(2.0f * std::numbers::pi_v<float> * hz * t) * std::exp(-t * 1.5f);
    }
    fs::create_directories(path.parent_path());
    auto writer = WavWriter::create(path, wav_output_format(kRate, 1, WavBitDepth::Int16));
    return writer && writer->write(samples).ok() && writer->finish().ok();
}

// The plug-in as a project stores it: copied under synths/ of the working
// directory, the only place a render loads plug-ins from.
std::string install(const fs::path& plugin) {
    const fs::path target = fs::path("synths") / plugin.stem() / plugin.filename();
    fs::create_directories(target.parent_path());
    fs::copy(plugin, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return target.string();
}

Track bench_track(int index, const std::string& effect) {
    Track track;
    track.name = "Track " + std::to_string(index + 1);
    track.level = 0.3f;
    track.instrument_path = "native:quillsynth";
    QuillSynthState state = default_quillsynth_state();
    state.mode = QuillSynthMode::Layer;
    QuillSynthSample sample;
    sample.path = "samples/tone.wav";
    sample.name = "tone";
    sample.root_note = 60;
    state.samples = {sample};
    track.quillsynth = state;

    // An eighth-note line, each note held most of its step: with the
    // release, about two voices sound at a time.
    std::vector<PianoRollNote> notes;
    for (int step = 0; step < static_cast<int>(kBeats * 2); ++step) {
        const int key = 48 + (step * 5 + index * 7) % 24;
        notes.push_back(new_piano_roll_note(static_cast<float>(step) * 0.5f, 0.45f, static_cast<std::uint8_t>(key),
                                            static_cast<std::uint8_t>(70 + (step * 13) % 57)));
    }
    const auto track_id = static_cast<std::uint64_t>(index);
    std::uint64_t clip_id = track_id * 1000 + 1;
    track.clips.push_back(new_midi_clip(clip_id++, track_id, 0.0f, kBeats, "Line", notes));
    // The 4-beat loop laid end to end under the line.
    for (float start = 0.0f; start < kBeats; start += 4.0f) {
        Clip clip;
        clip.id = clip_id++;
        clip.track = track_id;
        clip.start_beats = start;
        clip.length_beats = 4.0f;
        clip.name = "Loop";
        clip.audio_path = "audio/loop.wav";
        clip.audio_source_beats = 4.0f;
        clip.audio_bpm = 120.0f;
        track.clips.push_back(clip);
    }
    track.effects = {EffectSlot{effect, std::nullopt, false, {}, {}}};
    return track;
}

// A sandbox for the settings, the plug-in folders and the project, made
// once for every run of the benchmark.
struct BenchProject {
    fs::path root;
    fs::path project;
    fs::path output;
    bool ready = false;

    BenchProject() {
        std::string pattern = (fs::temp_directory_path() / "velmora-render-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        project = root / "project";
        output = root / "out";
        for (const char* name : {"HOME", "APPDATA", "XDG_CONFIG_HOME"}) setenv(name, root.c_str(), 1);
        unsetenv("CLAP_PATH");
        fs::current_path(root);
        const std::string effects[] = {install(VELMORA_TEST_GAIN_VST3), install(VELMORA_TEST_GAIN_CLAP)};
        if (!write_mono(project / "samples/tone.wav", 1.0f, 261.63f) || !write_mono(project / "audio/loop.wav", 2.0f, 110.0f)) {
            return;
        }
        DawApp app;
        app.project.name = "Bench";
        app.project.tempo_bpm = 120.0f;
        for (int t = 0; t < kTracks; ++t) app.project.tracks.push_back(bench_track(t, effects[t % 2]));
        app.sync_tracks_to_engine();
        ready = app.save_project_to_folder(project.string()).ok();
    }

    ~BenchProject() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
};

// The length of the written stereo 32-bit float file in seconds, from its size.
double wav_seconds(const fs::path& path) {
    const WavOutputFormat format = wav_output_format(kRate, 2, WavBitDepth::Float32);
    const std::uintmax_t header_bytes = wav_header(format, 0).size();
    constexpr double kBytesPerSecond = 2.0 * 4.0 * kRate;
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(path, error);
    return error || bytes < header_bytes ? 0.0 : static_cast<double>(bytes - header_bytes) / kBytesPerSecond;
}

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_RenderProjectToWav(benchmark::State& state) {
    static BenchProject project;
    if (!project.ready) {
        state.SkipWithError("could not write the bench project");
        return;
    }
    DawApp app;
    if (!app.load_project_folder(project.project.string())) {
        state.SkipWithError("could not load the bench project");
        return;
    }
    app.export_format = ExportFormat::Wav;
    app.wav_bit_depth = WavBitDepth::Float32;
    app.render_start_beats = 0.0f;
    app.render_end_beats = app.project_end_beats();
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) {
        if (const Result<void> started = app.start_render(project.output); !started) {
            state.SkipWithError(started.error().c_str());
            return;
        }
        // Finer than the command line's polling, which would add its own wait.
        while (app.render_in_progress()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::optional<Result<std::string>> finished = app.take_finished_render();
        if (!finished || !*finished) {
            state.SkipWithError(finished ? finished->error().c_str() : "no render result");
            return;
        }
    }
    const double cpu_seconds = process_cpu_seconds() - cpu_before;
    const double seconds = wav_seconds(project.output / "Bench.wav");
    state.counters["cpu_realtime_factor"] = static_cast<double>(state.iterations()) * seconds / cpu_seconds;
    state.counters["audio_seconds"] = seconds;
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * seconds, benchmark::Counter::kIsRate);
}

// The tracks of each block render in parallel, on every core.
BENCHMARK(BM_RenderProjectToWav)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
