/*
 * Writes small projects of generated tones, notes and clips into a temporary folder and measures
 * how the application's render command performs on them. The build steps come first: bench_root()
 * makes the folder, write_tone and install_plugin put files there, the track helpers fill Track
 * records, and save_bench_project saves them and yields the project's folder. run_render_benchmark
 * takes that folder, loads it into a DawApp and renders once per pass. It reads the process's CPU
 * time and memory around each render while the timer is paused, then derives its counters from
 * these and the size of the written file.
 */
#include "render_project.h"

#include <malloc.h>
#include <sched.h>
#include <stdlib.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <thread>
#include <utility>

#include "app/render/wav_writer.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/export/render_commands.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_folder_save_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora::bench {

namespace fs = std::filesystem;

namespace {

struct Sandbox {
    fs::path root;

    Sandbox() {
        std::string pattern = (fs::temp_directory_path() / "velmora-render-bench-XXXXXX").string();
        // mkdtemp replaces the X's in `pattern` itself. When it fails, `root` stays empty, which
        // tells the destructor that there is nothing to remove.
        if (mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        for (const char* name : {"HOME", "APPDATA", "XDG_CONFIG_HOME"}) setenv(name, root.c_str(), 1);
        // An inherited CLAP_PATH would add plug-in folders from outside the sandbox.
        unsetenv("CLAP_PATH");
        // Relative paths, such as the synths/ ones from install_plugin, resolve against the
        // sandbox from here on.
        fs::current_path(root);
    }

    ~Sandbox() {
        // The overload with an error code does not throw for a file that cannot be removed, which
        // matters in a destructor that runs at exit.
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
};

// The length of a written stereo 32-bit float file in seconds, from its size.
double wav_seconds(const fs::path& path) {
    const WavOutputFormat format = wav_output_format(kBenchRate, 2, WavBitDepth::Float32);
    // Only the bytes after the header are sound. At 384,000 bytes a second, 23,040,000 of them are
    // 60 seconds. A file that is missing or shorter than its header counts as 0 seconds.
    const std::uintmax_t header_bytes = wav_header(format, 0).size();
    constexpr double kBytesPerSecond = 2.0 * 4.0 * kBenchRate;
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(path, error);
    return error || bytes < header_bytes ? 0.0 : static_cast<double>(bytes - header_bytes) / kBytesPerSecond;
}

// Counts the CPU time of all threads of the process together, so the work of the render thread is
// included although another thread asks.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A "Vm...:" line of /proc/self/status in bytes.
std::optional<std::uint64_t> process_status_bytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon is part of the match, so a key that is merely the start of a longer name does
        // not fit.
        if (line.rfind(key + ":", 0) != 0) continue;
        // stoull skips the leading blanks and stops before the unit: "  123 kB" gives 123, hence
        // 125,952 bytes.
        return std::stoull(line.substr(key.size() + 1)) * 1024;  // "  123 kB"
    }
    return std::nullopt;
}

// Hands freed memory back to the system and restarts the peak of the
// resident memory at its present size; returns that size, or none when the
// kernel keeps no resettable peak.
std::optional<std::uint64_t> restart_peak_rss() {
    // The trim comes before the reading: heap pages that were freed but still resident would raise
    // the baseline, and a render reusing them would seem to need less memory.
    malloc_trim(0);
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    // The stream would otherwise hold the text until it is closed, and the check below could not
    // see a write the kernel refused.
    clear_refs.flush();
    if (!clear_refs) return std::nullopt;
    return process_status_bytes("VmRSS");
}

// Keeps the calling thread, and the threads it starts meanwhile (the render
// thread among them), on the first CPU it may use, as on a machine with one
// CPU; the CPUs it had are given back when dropped.
class OneCpu {
public:
    OneCpu() {
        // The pool counts its threads once, from the CPUs a thread may use
        // when first asked: it must count them all.
        (void)tbb::this_task_arena::max_concurrency();
        CPU_ZERO(&had_);
        // If the CPUs cannot be read, `pinned_` stays false and the destructor leaves the thread
        // as it is.
        if (sched_getaffinity(0, sizeof had_, &had_) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &had_)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            // The mask holds just the first CPU found: a thread allowed on 2 and 3 is put on 2.
            // Threads inherit the mask of the one that creates them, so the pin must be in place
            // before the render starts.
            CPU_SET(cpu, &one);
            pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
            return;
        }
    }
    ~OneCpu() {
        if (pinned_) sched_setaffinity(0, sizeof had_, &had_);
    }
    // A copy would restore the old CPUs when it is dropped, while the first object still counts on
    // the pin.
    OneCpu(const OneCpu&) = delete;
    OneCpu& operator=(const OneCpu&) = delete;

private:
    cpu_set_t had_;
    bool pinned_ = false;
};

// Renders the open project into `output` with the Render command.
Result<void> render_with_command(DawApp& app, const fs::path& output) {
    if (Result<void> started = start_render(app, output); !started) return started;
    // Finer than the command line's polling, which would add its own wait.
    while (render_in_progress(app)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Two layers can fail here: an empty optional means that no result was left to take, while an
    // error inside it is the render's own and is passed on. The string of a successful render is
    // not needed.
    const std::optional<Result<std::string>> finished = take_finished_render(app);
    if (!finished) return fail("no render result");
    if (!*finished) return fail(finished->error());
    return {};
}

}  // namespace

// The first call also changes the environment and the working directory of the whole process, so a
// relative path means something else before it than after it.
const fs::path& bench_root() {
    static const Sandbox sandbox;
    return sandbox.root;
}

bool write_tone(const fs::path& path, float seconds, float hz, std::size_t channels, float fade) {
    const auto frames = static_cast<std::size_t>(seconds * kBenchRate);
    std::vector<float> samples(frames * channels);
    for (std::size_t n = 0; n < frames; ++n) {
        const float t = static_cast<float>(n) / kBenchRate;
        for (std::size_t c = 0; c < channels; ++c) {
            // With `hz` at 440 the second channel sounds at 444.4 Hz.
            const float channel_hz = hz * (1.0f + 0.01f * static_cast<float>(c));
            // Samples are interleaved, frame by frame, and the peak of 0.3 stays well inside full
            // scale.
            samples[n * channels + c] =
                0.3f * std::sin(2.0f * std::numbers::pi_v<float> * channel_hz * t) * std::exp(-t * fade);
        }
    }
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    auto writer = WavWriter::create(path, wav_output_format(kBenchRate, static_cast<std::uint16_t>(channels),
                                                            WavBitDepth::Int16));
    // Each step runs only if the one before succeeded, so true means that the file was created,
    // filled and finished.
    return writer && writer->write(samples).ok() && writer->finish().ok();
}

std::string install_plugin(const fs::path& plugin) {
    // The path is kept relative to the sandbox: a plug-in file Foo.clap becomes
    // synths/Foo/Foo.clap.
    const fs::path target = fs::path("synths") / plugin.stem() / plugin.filename();
    fs::create_directories(bench_root() / target.parent_path());
    // `recursive` is for plug-ins that are folders, and overwriting lets several benchmarks
    // install the same one. A failed copy throws rather than returning an error.
    fs::copy(plugin, bench_root() / target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return target.string();
}

Track bench_track(int index) {
    Track track;
    track.name = "Track " + std::to_string(index + 1);
    track.level = 0.3f;
    return track;
}

Track sampler_line_track(int index, const std::string& sample_path, float beats) {
    Track track = bench_track(index);
    track.instrument_path = "native:quillsynth";
    QuillSynthState state = default_quillsynth_state();
    state.mode = QuillSynthMode::Layer;
    QuillSynthSample sample;
    sample.path = sample_path;
    sample.name = fs::path(sample_path).stem().string();
    sample.root_note = 60;
    state.samples = {sample};
    track.quillsynth = state;

    std::vector<PianoRollNote> notes;
    // Two notes a beat, so 120 beats make 240 notes.
    for (int step = 0; step < static_cast<int>(beats * 2); ++step) {
        // Keys stay within 48 to 71. Steps of 5 visit all 24 of them before repeating: track 0
        // starts 48, 53, 58, 63, 68, 49. The track's index shifts the line by 7 keys, so track 1
        // starts at 55.
        const int key = 48 + (step * 5 + index * 7) % 24;
        notes.push_back(new_piano_roll_note(static_cast<float>(step) * 0.5f, 0.45f, static_cast<std::uint8_t>(key),
                                            static_cast<std::uint8_t>(70 + (step * 13) % 57)));
    }
    const auto track_id = static_cast<std::uint64_t>(index);
    // Clip ids are grouped by track in blocks of 1000. This clip takes the block's number 1, and
    // add_audio_clips counts from 2 up, so a track can hold both kinds without a clash.
    track.clips.push_back(new_midi_clip(track_id * 1000 + 1, track_id, 0.0f, beats, "Line", notes));
    return track;
}

void add_audio_clips(Track& track, int index, const std::string& audio_path, float clip_beats, float beats) {
    const auto track_id = static_cast<std::uint64_t>(index);
    // `clip_beats` must be above 0 for the loop to advance. The last clip is not shortened: clips
    // of 8 beats over 20 start at 0, 8 and 16 and end at 24.
    for (float start = 0.0f; start < beats; start += clip_beats) {
        Clip clip;
        clip.id = track_id * 1000 + 2 + track.clips.size();
        clip.track = track_id;
        clip.start_beats = start;
        clip.length_beats = clip_beats;
        clip.name = fs::path(audio_path).stem().string();
        clip.audio_path = audio_path;
        clip.audio_source_beats = clip_beats;
        // The same tempo that save_bench_project gives the project, so file and project agree on
        // the length of a beat.
        clip.audio_bpm = kBenchBpm;
        track.clips.push_back(clip);
    }
}

std::optional<fs::path> save_bench_project(const std::string& name, std::vector<Track> tracks) {
    DawApp app;
    app.project.name = name;
    app.project.tempo_bpm = kBenchBpm;
    app.project.tracks = std::move(tracks);
    sync_tracks_to_engine(app);
    const fs::path folder = bench_root() / name;
    // The reason for a failure is dropped here; run_render_benchmark reports the empty result as a
    // skipped benchmark.
    if (!save_project_to_folder(app, folder.string()).ok()) return std::nullopt;
    return folder;
}

void run_render_benchmark(benchmark::State& state, const std::optional<fs::path>& project, Decoding decoding) {
    if (!project) {
        state.SkipWithError("could not write the bench project");
        return;
    }
    // Declared at function level so that both limits last until the return and also cover the
    // untimed render below.
    std::optional<tbb::global_control> one_core;
    std::optional<OneCpu> one_cpu;
    if (state.range(0) == 1) {
        one_core.emplace(tbb::global_control::max_allowed_parallelism, 1);
        one_cpu.emplace();
    }
    const fs::path output = bench_root() / ("out-" + project->filename().string());

    std::unique_ptr<DawApp> app;
    const auto open_project = [&]() -> bool {
        app = std::make_unique<DawApp>();
        if (!load_project_folder(*app, project->string())) return false;
        app->export_dialog.render_settings.export_format = ExportFormat::Wav;
        app->export_dialog.render_settings.wav_bit_depth = WavBitDepth::Float32;
        app->export_dialog.render_settings.render_start_beats = 0.0f;
        // The end can only be computed once the project is loaded, so the settings follow the
        // load.
        app->export_dialog.render_settings.render_end_beats = project_end_beats(*app);
        return true;
    };
    // This one DawApp then serves all timed passes, which keeps its decoded audio in the cache
    // between them.
    if (decoding == Decoding::Before) {
        if (!open_project()) {
            state.SkipWithError("could not load the bench project");
            return;
        }
        if (const Result<void> rendered = render_with_command(*app, output); !rendered) {
            state.SkipWithError(rendered.error().c_str());
            return;
        }
    }

    double cpu_seconds = 0.0;
    double audio_seconds = 0.0;
    std::optional<std::uint64_t> peak_growth;
    std::uint64_t decoded_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The fresh DawApp starts without audio decoded by an earlier pass. SkipWithError does not
        // leave the loop by itself, hence the return.
        if (decoding == Decoding::InRender && !open_project()) {
            state.SkipWithError("could not load the bench project");
            return;
        }
        // Taken after loading, so the memory of the opened project belongs to the baseline and not
        // to the growth.
        const std::optional<std::uint64_t> rss_before = restart_peak_rss();
        const double cpu_before = process_cpu_seconds();
        state.ResumeTiming();

        const Result<void> rendered = render_with_command(*app, output);

        state.PauseTiming();
        // Read first after the pause, to keep the measuring work below out of the sum.
        cpu_seconds += process_cpu_seconds() - cpu_before;
        if (!rendered) {
            state.SkipWithError(rendered.error().c_str());
            return;
        }
        const std::optional<std::uint64_t> peak = process_status_bytes("VmHWM");
        // The subtraction is unsigned, so the baseline is capped at the peak: 260 MB over 200 MB
        // counts as 60 MB, and 198 MB over 200 MB as 0. The largest value of all passes is kept.
        if (rss_before && peak) peak_growth = std::max(peak_growth.value_or(0), *peak - std::min(*peak, *rss_before));
        // The cache is reached through the DawApp, so it must be read before the reset below.
        decoded_bytes = app->engine->audio_cache.lock()->bytes_used();
        audio_seconds = wav_seconds(output / (app->project.name + ".wav"));
        // Dropped while the timer is paused: the teardown is not timed, and its memory can be
        // trimmed before the next baseline.
        if (decoding == Decoding::InRender) app.reset();
        state.ResumeTiming();
    }
    const double renders = static_cast<double>(state.iterations());
    state.counters["audio_seconds"] = audio_seconds;
    // The library divides this by the time it measured: 10 renders of 60 seconds in 30 seconds
    // give 20.
    state.counters["realtime_factor"] = benchmark::Counter(renders * audio_seconds, benchmark::Counter::kIsRate);
    state.counters["cpu_realtime_factor"] = renders * audio_seconds / cpu_seconds;
    state.counters["decoded_audio_mb"] = static_cast<double>(decoded_bytes) / 1e6;
    if (peak_growth) {
        state.counters["peak_rss_growth_mb"] = static_cast<double>(*peak_growth) / 1e6;
        // A project without decoded audio would divide by zero.
        if (decoded_bytes > 0) {
            state.counters["peak_per_decoded_audio"] =
                static_cast<double>(*peak_growth) / static_cast<double>(decoded_bytes);
        }
    }
}

}  // namespace velmora::bench
