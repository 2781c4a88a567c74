#pragma once
// A project's audio clips as the flat list on the sample timeline that the
// engine and the offline render read, and the decoded audio they play.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/locked.h"
#include "app/media/audio_cache.h"
#include "app/media/clip_audio_path.h"
#include "app/mix/scheduled_audio_clip.h"
#include "app/model/clip.h"
#include "app/model/project.h"

namespace velmora {

// What a render job plays: its schedule, and the decoded audio of each
// distinct file of it by path text (files that could not be loaded are
// absent, their clips stay silent).
struct RenderAudioClips {
    std::vector<ScheduledAudioClip> clips;
    std::map<std::string, SharedAudio> audio;
};

// Where the clip the given file resolves to lies on the timeline at the
// tempo and rate: start, length (at least 1 sample) and source offset, with
// its gain, effective pitch and time factor and its stretch settings.
ScheduledAudioClip schedule_audio_clip(const Clip& clip, std::string path, std::size_t track_index, float tempo_bpm,
                                       std::uint32_t sample_rate, std::optional<std::uint8_t> project_key);

// Every audio clip whose file resolves, track by track in track order and in
// clip order within a track.
std::vector<ScheduledAudioClip> build_project_clip_schedule(const ProjectState& project, const ClipAudioFolder& folder,
                                                            std::uint32_t sample_rate);

// The schedule at the render's rate with the decoded audio of its files:
// the shared cache's when it holds a file (the render's preload fills it,
// so each file is decoded once and held once), else decoded for the job
// alone, without filling the cache. With a track, only that track's clips,
// each on track 0 (a stem job holds that one track).
RenderAudioClips build_render_audio_clips(const ProjectState& project, const ClipAudioFolder& folder,
                                          Locked<AudioCache>& cache, std::uint32_t sample_rate,
                                          std::optional<std::size_t> track);

// Decodes every clip file and sampler sample the cache lacks. The decode
// runs without the cache's lock: while it is held the audio side skips every
// cached sound, so a long decode during playback would be heard as a gap. A
// file that fails is left out and tried again at the next preload.
void preload_project_audio(const ProjectState& project, const ClipAudioFolder& folder, Locked<AudioCache>& cache);

}  // namespace velmora
