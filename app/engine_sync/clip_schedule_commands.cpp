// The running engine's clip schedule, rebuilt from the project.

#include "app/mix/project_clip_schedule.h"
#include "app/shell/daw_app.h"
#include "app/clip_audio/audio_clip_paths_commands.h"
#include "app/engine_sync/clip_schedule_commands.h"
#include "app/transport/playback_start_commands.h"

namespace velmora {

std::vector<ScheduledAudioClip> build_audio_clip_schedule(const DawApp& app, std::uint32_t sample_rate) {
    return build_project_clip_schedule(app.project, clip_audio_folder(app), sample_rate);
}

void refresh_engine_audio_clips(DawApp& app) {
    if (!app.live.playing) return;
    std::vector<ScheduledAudioClip> schedule = build_audio_clip_schedule(app, engine_sample_rate(app));
    // The old list is released after the lock, keeping the audio side's
    // chances of finding the lock free as high as possible; the paths of its
    // clips wait while a block still plays them.
    std::swap(*app.engine->clip_schedule.lock(), schedule);
    for (ScheduledAudioClip& clip : schedule) app.engine->retired.retire(std::move(clip.path));
}

void play_new_audio_clips(DawApp& app) {
    if (!app.live.playing) return;
    refresh_engine_audio_clips(app);
    preload_clip_audio(app, app.engine->audio_cache);
}

void preload_clip_audio(const DawApp& app, Locked<AudioCache>& cache) {
    preload_project_audio(app.project, clip_audio_folder(app), cache);
}

}  // namespace velmora
