#pragma once
// A project frozen into render jobs: the settings of a render, its range,
// and the mix job and stem jobs built from the project as it stands.

#include <cstddef>

#include "app/core/locked.h"
#include "app/core/result.h"
#include "app/media/audio_cache.h"
#include "app/media/clip_audio_path.h"
#include "app/model/master_comp.h"
#include "app/model/project.h"
#include "app/model/track.h"
#include "app/render/render_job.h"

namespace velmora {

struct BeatRange {
    float start = 0.0f;
    float end = 0.25f;
};

// From the settings' start and end: an end not after the start runs to the
// song's end (at least a quarter beat); Release adds the tail at the tempo.
BeatRange render_beat_range(float song_end_beats, float start_beats, float end_beats, RenderTailMode tail_mode,
                            float tail_seconds, float tempo_bpm);

// The mix job's track: muted tracks silent, and with any track soloed only
// the soloed ones audible.
RenderTrack build_render_track(bool any_soloed, std::size_t track_index, const Track& track);

// What the user chose for a render (the export dialog; the command line
// changes only the format and the range).
struct RenderSettings {
    ExportFormat export_format = ExportFormat::Wav;
    WavBitDepth wav_bit_depth = WavBitDepth::Float32;
    std::uint32_t ogg_kbps = 320;
    std::uint32_t render_sample_rate = 48000;
    float render_start_beats = 0.0f;
    float render_end_beats = 0.0f;
    RenderTailMode render_tail_mode = RenderTailMode::Release;
    float render_tail_seconds = 2.0f;
    bool split_tracks = false;
};

// Everything besides the settings that a project's jobs are built from.
struct ProjectRenderSource {
    const ProjectState& project;
    ClipAudioFolder clip_folder;
    // Decoded audio the jobs share instead of decoding their files again.
    Locked<AudioCache>& cache;
    std::uint32_t buffer_size = 512;  // the user's block size
    MasterCompSettings master;
};

RenderJob build_master_render_job(const ProjectRenderSource& source, const RenderSettings& settings,
                                  const std::filesystem::path& output_path, std::uint32_t sample_rate,
                                  float start_beat, float end_beat);
RenderJob build_track_render_job(const ProjectRenderSource& source, const RenderSettings& settings,
                                 std::size_t track_index, const std::filesystem::path& output_path,
                                 std::uint32_t sample_rate, float start_beat, float end_beat);

// The mix job, then one job per track when stems are on, with their files in
// `folder`. A refused output path, a range longer than the format's file may
// hold, or a folder that cannot be made fails; the folder (with its missing
// parents) is made only once every path and the length are accepted.
Result<std::vector<RenderJob>> build_project_render_jobs(const ProjectRenderSource& source,
                                                         const RenderSettings& settings,
                                                         const std::filesystem::path& folder);

}  // namespace velmora
