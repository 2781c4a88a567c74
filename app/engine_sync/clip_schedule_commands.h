#pragma once
// The running engine's clip schedule, rebuilt from the project.

#include "app/shell/daw_app.h"

namespace velmora {

// Decodes every clip file and sampler sample the cache lacks.
void preload_clip_audio(const DawApp& app, Locked<AudioCache>& cache);

std::vector<ScheduledAudioClip> build_audio_clip_schedule(const DawApp& app, std::uint32_t sample_rate);

// Replaces the running engine's schedule after clip edits.
void refresh_engine_audio_clips(DawApp& app);

// While playing: the schedule replaced and the new clips' audio loaded,
// so clips just added play at once.
void play_new_audio_clips(DawApp& app);

}  // namespace velmora
