#pragma once
// Generated projects for the render benchmarks, and the one way every such
// benchmark renders them. The projects are saved once into a sandbox that
// holds the settings, the plug-in folders and the projects and is the
// working directory; each run then opens its project afresh and renders it
// with the Render command as the application does (plug-in loading, decoding
// of the clips and samples, and the file included).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/model/track.h"

namespace velmora::bench {

inline constexpr std::uint32_t kBenchRate = 48000;
inline constexpr float kBenchBpm = 120.0f;
inline constexpr float kBenchBeats = 120.0f;  // 60 s at 120 bpm
inline constexpr int kBenchTracks = 16;

// The sandbox every render benchmark shares: made on first use, removed at
// exit.
const std::filesystem::path& bench_root();

// A sine tone written as a 16-bit WAV at kBenchRate, fading by
// exp(-fade * t); each further channel a little higher, so they differ.
bool write_tone(const std::filesystem::path& path, float seconds, float hz, std::size_t channels, float fade);

// The plug-in copied under synths/ of the sandbox, the only place a render
// loads plug-ins from; returns the path a project stores for it.
std::string install_plugin(const std::filesystem::path& plugin);

// Track `index` of a project, named after it, at level 0.3 and empty.
Track bench_track(int index);

// Track `index` of a project: QuillSynth playing `sample_path` (root key 60)
// in an eighth-note line over `beats`, each note held most of its step, so
// with the release about two voices sound at a time. No effects.
Track sampler_line_track(int index, const std::string& sample_path, float beats);

// Appends to track `index` clips of `clip_beats` laid end to end from beat 0
// to `beats`, each playing `audio_path` (a file of `clip_beats` at the
// project's tempo) from its start.
void add_audio_clips(Track& track, int index, const std::string& audio_path, float clip_beats, float beats);

// Saves `tracks` at kBenchBpm as project `name` in folder `name` of the
// sandbox, whose files the caller has written there. Returns the folder, or
// none when the project could not be saved.
std::optional<std::filesystem::path> save_bench_project(const std::string& name, std::vector<Track> tracks);

// Where the project's clips and samples are decoded: by the timed render of
// a freshly opened project (a user's first render), or by an untimed render
// before the timed ones, which then find them in the decoded-audio cache
// (a render after playback or an earlier render).
enum class Decoding { InRender, Before };

// The benchmark loop: renders `project` to a 32-bit float WAV with the
// Render command, the project opened untimed. state.range(0) == 1 limits the
// thread pool to the calling thread and keeps the render on one CPU, as on a
// machine with one core.
// Counters: "realtime_factor", seconds of audio written per second of
// render; "cpu_realtime_factor", the same per second of CPU time of the
// whole process during the render, which other load on the machine disturbs
// less; "peak_rss_growth_mb", the largest growth of the resident memory
// during a render over what it was before (MB of 10^6 bytes);
// "decoded_audio_mb", what the decoded-audio cache holds after the render,
// and "peak_per_decoded_audio", the one over the other.
void run_render_benchmark(benchmark::State& state, const std::optional<std::filesystem::path>& project,
                          Decoding decoding);

}  // namespace velmora::bench
