// The running engine's clip schedule, rebuilt from the project.

#include "app/mix/project_clip_schedule.h"
#include "app/shell/daw_app.h"

namespace velmora {

std::vector<ScheduledAudioClip> DawApp::build_audio_clip_schedule(std::uint32_t sample_rate) const {
    return build_project_clip_schedule(project, clip_audio_folder(), sample_rate);
}

void DawApp::refresh_engine_audio_clips() {
    if (!playing) return;
    std::vector<ScheduledAudioClip> schedule = build_audio_clip_schedule(engine_sample_rate());
    // The old list is released after the lock, keeping the audio side's
    // chances of finding the lock free as high as possible; the paths of its
    // clips wait while a block still plays them.
    std::swap(*engine->clip_schedule.lock(), schedule);
    for (ScheduledAudioClip& clip : schedule) engine->retired.retire(std::move(clip.path));
}

void DawApp::play_new_audio_clips() {
    if (!playing) return;
    refresh_engine_audio_clips();
    preload_clip_audio(engine->audio_cache);
}

void DawApp::preload_clip_audio(Locked<AudioCache>& cache) const {
    preload_project_audio(project, clip_audio_folder(), cache);
}

}  // namespace velmora
