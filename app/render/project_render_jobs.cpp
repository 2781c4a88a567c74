/*
 * Turns a project and its render settings into self-contained render jobs, one for the full mix
 * and, with stems on, one for each track. The beat range is worked out once and given to the mix
 * and stems alike, so their files cover the same stretch of the song. Settings common to both
 * kinds of job are filled in first, then tracks, routes and audio clips are added. Paths and
 * lengths are checked after the values are clamped and before the output folder is made, and the
 * first failure drops the jobs built so far.
 */
#include "app/render/project_render_jobs.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/mix/project_clip_schedule.h"
#include "app/model/plugin_path_kinds.h"
#include "app/render/render_file_names.h"
#include "app/render/render_length_limit.h"
#include "app/model/path_texts.h"
#include "app/model/project_length.h"
#include "app/render/render_output_path.h"

namespace velmora {

namespace {

// The job's two ends as the builders store them.
void store_range(RenderJob& job, float start_beat, float end_beat) {
    // A start that is not a number becomes 0, because fmax returns its other argument.
    job.start_beat = std::fmax(start_beat, 0.0f);
    // Keeps the job at least a quarter beat long: a start and end of 8 are stored as 8 to 8.25.
    job.end_beat = std::fmax(end_beat, start_beat + 0.25f);
}

// The fields the mix job and every stem share.
RenderJob job_with_settings(const ProjectRenderSource& source, const RenderSettings& settings,
                            const std::filesystem::path& output_path, std::uint32_t sample_rate, float start_beat,
                            float end_beat) {
    RenderJob job;
    job.output_path = output_path;
    // The lower bounds here keep later divisions by the rate or tempo away from zero; a buffer
    // size of 16 gives blocks of 64 frames.
    job.sample_rate = std::max<std::uint32_t>(sample_rate, 1);
    job.block_frames = std::max<std::size_t>(source.buffer_size, 64);
    job.tempo_bpm = std::fmax(source.project.tempo_bpm, 1.0f);
    store_range(job, start_beat, end_beat);
    job.ogg_kbps = settings.ogg_kbps;
    job.wav_depth = settings.wav_bit_depth;
    job.tail_mode = settings.render_tail_mode;
    job.tail_seconds = settings.render_tail_seconds;
    job.master = source.master;
    return job;
}

}  // namespace

BeatRange render_beat_range(float song_end_beats, float start_beats, float end_beats, RenderTailMode tail_mode,
                            float tail_seconds, float tempo_bpm) {
    // fmax keeps the number when the other value is not one.
    const float song_end = std::fmax(song_end_beats, 0.0f);
    const float start = std::fmax(start_beats, 0.0f);
    float end = std::fmax(end_beats, 0.0f);
    // With start and end both 0, a 32-beat song gives 0 to 32. A start of 40 lies past that song's
    // end, so the range becomes 40 to 40.25.
    if (start >= end) end = std::fmax(song_end, start + 0.25f);
    if (tail_mode == RenderTailMode::Release) {
        const float tail = std::fmax(tail_seconds, 0.0f);
        const float tempo = std::fmax(tempo_bpm, 1.0f);
        // Seconds times beats per minute, over 60, gives beats: 2 seconds at 120 BPM add 4, so an
        // end of 32 becomes 36. The outer fmax turns a product that is not a number, such as a
        // zero tail at an infinite tempo, into no tail.
        const float tail_beats = std::fmax(tail * tempo / 60.0f, 0.0f);
        // A chosen range shorter than a quarter beat is widened before the tail is added. In Wrap
        // mode 4 to 4.1 is returned unchanged, and store_range widens it to 4.25 when the job is
        // built.
        end = std::fmax(end, start + 0.25f) + tail_beats;
    }
    return {start, end};
}

RenderTrack build_render_track(bool any_soloed, std::size_t track_index, const Track& track) {
    RenderTrack out;
    out.track_index = track_index;
    out.name = track.name;
    out.notes = track.midi_notes;
    // The built-in sampler takes precedence: when its state is present, the path stored in the
    // track is ignored.
    out.instrument_path = track.quillsynth ? std::optional<std::string>(std::string(kQuillSynthPath))
                                           : track.instrument_path;
    out.instrument_clap_id = track.instrument_clap_id;
    out.instrument_params = track.instrument_params;
    out.plugin_state_component = track.plugin_state_component;
    out.plugin_state_controller = track.plugin_state_controller;
    out.effects = track.effects;
    out.automation_lanes = track.automation_lanes;
    out.level = track.level;
    // Mute wins over solo: a track that is both muted and soloed stays silent, and an unmuted one
    // without solo is silent as soon as another is soloed.
    out.audible = !track.muted && (!any_soloed || track.solo);
    return out;
}

RenderJob build_master_render_job(const ProjectRenderSource& source, const RenderSettings& settings,
                                  const std::filesystem::path& output_path, std::uint32_t sample_rate,
                                  float start_beat, float end_beat) {
    RenderJob job = job_with_settings(source, settings, output_path, sample_rate, start_beat, end_beat);
    const std::vector<Track>& tracks = source.project.tracks;
    const bool any_soloed = std::any_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.solo; });
    // Silent tracks are added too, marked as not audible, so a track's position in the job equals
    // its index in the project.
    for (std::size_t i = 0; i < tracks.size(); ++i) job.tracks.push_back(build_render_track(any_soloed, i, tracks[i]));
    job.routes = source.project.node_routes;
    // Uses the job's sample rate, not the parameter, because the job holds the value already
    // raised to at least 1.
    RenderAudioClips clips =
        build_render_audio_clips(source.project, source.clip_folder, source.cache, job.sample_rate, std::nullopt);
    job.audio_clips = std::move(clips.clips);
    job.audio_data = std::move(clips.audio);
    return job;
}

RenderJob build_track_render_job(const ProjectRenderSource& source, const RenderSettings& settings,
                                 std::size_t track_index, const std::filesystem::path& output_path,
                                 std::uint32_t sample_rate, float start_beat, float end_beat) {
    RenderJob job = job_with_settings(source, settings, output_path, sample_rate, start_beat, end_beat);
    const std::vector<Track>& tracks = source.project.tracks;
    // A stem plays its track alone at full level, whatever mute and solo say.
    RenderTrack track =
        track_index < tracks.size() ? build_render_track(false, track_index, tracks[track_index]) : RenderTrack{};
    // These three fields are set after the track is built, since they override what its mixer
    // state gave. An index past the last track yields an empty track that still carries the
    // requested index.
    track.track_index = track_index;
    track.level = 1.0f;
    track.audible = true;
    job.tracks.push_back(std::move(track));
    // No routes: a stem has no sidechain ducking.
    RenderAudioClips clips =
        build_render_audio_clips(source.project, source.clip_folder, source.cache, job.sample_rate, track_index);
    job.audio_clips = std::move(clips.clips);
    job.audio_data = std::move(clips.audio);
    return job;
}

Result<std::vector<RenderJob>> build_project_render_jobs(const ProjectRenderSource& source,
                                                         const RenderSettings& settings,
                                                         const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path base(strip_verbatim_prefix(folder));
    const ProjectState& project = source.project;
    const std::uint32_t rate = std::max<std::uint32_t>(settings.render_sample_rate, 1);
    const ExportFormat format = settings.export_format;
    const std::string stem = render_stem_from(project.name, project.artist, project.title);
    const BeatRange range =
        render_beat_range(project_end_beats(project), settings.render_start_beats, settings.render_end_beats,
                          settings.render_tail_mode, settings.render_tail_seconds, project.tempo_bpm);

    std::vector<RenderJob> jobs;
    Result<fs::path> mix_path = check_render_output_path(base, mix_file_name(stem, format));
    if (!mix_path) return fail(mix_path.error());
    jobs.push_back(build_master_render_job(source, settings, *mix_path, rate, range.start, range.end));
    if (settings.split_tracks) {
        for (std::size_t i = 0; i < project.tracks.size(); ++i) {
            // The number counts from 1 while the job keeps the index from 0. It also keeps tracks
            // of the same name apart, as in "01_Bass" and "02_Bass".
            Result<fs::path> path = check_render_output_path(base, stem_file_name(stem, i + 1, project.tracks[i].name, format));
            if (!path) return fail(path.error());
            jobs.push_back(build_track_render_job(source, settings, i, *path, rate, range.start, range.end));
        }
    }
    for (const RenderJob& job : jobs) {
        // Measures the range stored in the job, after store_range has adjusted it.
        if (auto length = check_render_length(format, job); !length) return fail(length.error());
    }
    // Only a render that may run makes its folder: a refused one leaves
    // nothing behind.
    std::error_code error;
    // An existing folder is not an error: the call then returns false with the error code clear,
    // so the code is tested and not the return value.
    fs::create_directories(base, error);
    if (error) return fail(error.message());
    return jobs;
}

}  // namespace velmora
