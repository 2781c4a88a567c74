/*
 * Turns the project's audio clips into a flat schedule in samples and gathers the decoded audio it
 * refers to. One walk, schedule_clips, resolves each clip's file and hands the scheduled clip to a
 * visitor, which either just collects it or also loads its audio. The text from audio_path_key
 * links the parts: it is the clip's path, the cache key and the key of the render's audio map.
 * Preloading before a render lets the render find its files in the cache.
 */
#include "app/mix/project_clip_schedule.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "app/media/audio_cache_fill.h"
#include "app/media/audio_decode.h"
#include "app/media/audio_path_key.h"
#include "app/mix/beat_samples.h"
#include "app/model/clip_pitch.h"

namespace velmora {

namespace {

// `only_track` keeps one track's clips and numbers it 0.
template <class Visit>
void schedule_clips(const ProjectState& project, const ClipAudioFolder& folder, std::uint32_t sample_rate,
                    std::optional<std::size_t> only_track, Visit visit) {
    for (std::size_t index = 0; index < project.tracks.size(); ++index) {
        if (only_track && index != *only_track) continue;
        // With only_track 3, the clips of track 3 come out with index 0; without it each track
        // keeps its own index. An only_track past the last track matches nothing and gives no
        // clips.
        const std::size_t scheduled_index = only_track ? 0 : index;
        for (const Clip& clip : project.tracks[index].clips) {
            if (clip.is_midi) continue;
            const auto path = resolve_clip_audio_path(clip, folder);
            if (!path) continue;
            visit(schedule_audio_clip(clip, audio_path_key(*path), scheduled_index, project.tempo_bpm, sample_rate,
                                      project.project_key),
                  *path);
        }
    }
}

// The cache's copy of a file, else the file decoded now (outside the lock).
SharedAudio render_clip_audio(Locked<AudioCache>& cache, const std::string& key, const std::filesystem::path& path) {
    // The lock is a temporary that ends with this initialiser, so it is already released when the
    // slow decode below starts.
    if (SharedAudio cached = cache.lock()->get(key)) return cached;
    return load_audio_file(path);
}

}  // namespace

ScheduledAudioClip schedule_audio_clip(const Clip& clip, std::string path, std::size_t track_index, float tempo_bpm,
                                       std::uint32_t sample_rate, std::optional<std::uint8_t> project_key) {
    // Worked out once and used twice below, so the time factor and the stored pitch can't
    // disagree.
    const float pitch = effective_clip_pitch_in(clip, project_key);
    ScheduledAudioClip scheduled;
    // Held by shared pointer, so copies of the scheduled clip share one string instead of
    // allocating their own.
    scheduled.path = std::make_shared<const std::string>(std::move(path));
    scheduled.clip_id = clip.id;
    scheduled.track_index = track_index;
    scheduled.start_sample = beats_to_samples(clip.start_beats, tempo_bpm, sample_rate);
    // A clip of no length still occupies one sample.
    scheduled.length_samples = std::max<std::uint64_t>(beats_to_samples(clip.length_beats, tempo_bpm, sample_rate), 1);
    // The offset is converted with the project's tempo and the schedule's rate, like start and
    // length, and not with the file's own rate.
    scheduled.offset_samples = beats_to_samples(clip.audio_offset_beats, tempo_bpm, sample_rate);
    scheduled.gain = clip.audio_gain;
    scheduled.time_factor = effective_time_factor(clip, pitch);
    scheduled.pitch_semitones = pitch;
    scheduled.stretch_mode = clip.audio_stretch_mode;
    scheduled.formant_scale = clip.audio_formant_scale;
    return scheduled;
}

std::vector<ScheduledAudioClip> build_project_clip_schedule(const ProjectState& project, const ClipAudioFolder& folder,
                                                            std::uint32_t sample_rate) {
    std::vector<ScheduledAudioClip> schedule;
    schedule_clips(project, folder, sample_rate, std::nullopt,
                   [&](ScheduledAudioClip clip, const std::filesystem::path&) { schedule.push_back(std::move(clip)); });
    return schedule;
}

RenderAudioClips build_render_audio_clips(const ProjectState& project, const ClipAudioFolder& folder,
                                          Locked<AudioCache>& cache, std::uint32_t sample_rate,
                                          std::optional<std::size_t> track) {
    RenderAudioClips render;
    // A file that fails is not retried for the clips after it.
    std::set<std::string> tried;
    schedule_clips(project, folder, sample_rate, track, [&](ScheduledAudioClip clip, const std::filesystem::path& path) {
        // Refers into the string that clip.path owns, so the clip may be moved only after the last
        // use of key.
        const std::string& key = *clip.path;
        // With three clips on one file, insert succeeds for the first alone, which loads the
        // audio; the other two are just scheduled.
        if (tried.insert(key).second) {
            if (SharedAudio audio = render_clip_audio(cache, key, path)) render.audio.emplace(key, std::move(audio));
        }
        render.clips.push_back(std::move(clip));
    });
    return render;
}

void preload_project_audio(const ProjectState& project, const ClipAudioFolder& folder, Locked<AudioCache>& cache) {
    // Every distinct file the cache lacks, in project order.
    std::vector<AudioToCache> missing;
    std::set<std::string> seen;
    const auto want = [&](std::string key, std::filesystem::path path) {
        // The insert comes first, so a file seen before returns without taking the cache lock. It
        // copies key, which is still whole for the lookup and the move below.
        if (!seen.insert(key).second || cache.lock()->get(key)) return;
        missing.push_back({std::move(key), std::move(path)});
    };
    for (const Track& track : project.tracks) {
        for (const Clip& clip : track.clips) {
            if (clip.is_midi) continue;
            // Keyed with audio_path_key as in schedule_clips, so the keys match those a render
            // looks up.
            if (const auto path = resolve_clip_audio_path(clip, folder)) want(audio_path_key(*path), *path);
        }
        // Sampler samples are keyed and read by their path as stored.
        if (track.quillsynth) {
            for (const QuillSynthSample& sample : track.quillsynth->samples) want(sample.path, sample.path);
        }
    }
    decode_into_cache(missing, cache);
}

}  // namespace velmora
