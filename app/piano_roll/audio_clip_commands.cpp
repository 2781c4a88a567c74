#include "app/piano_roll/audio_clip_commands.h"

#include "app/transport/clip_preview_commands.h"

namespace velmora {

void carry_out_audio_clip_requests(DawApp& app, std::optional<ClipLocation> location,
                                   const AudioClipViewRequests& requests) {
    // A copy: a preview's start must not hold a reference into the project.
    std::optional<Clip> clip;
    if (const Clip* found = clip_at_location(app.project.tracks, location)) clip = *found;
    if (requests.play && clip) {
        const Result<void> started = start_clip_preview(app, *clip);
        app.status_text = started ? std::string("Audio preview: play") : "Audio preview failed: " + started.error();
    }
    if (requests.stop) {
        stop_clip_preview(app);
        app.status_text = "Audio preview: stop";
    }
    if (requests.toggle_loop) {
        app.live.preview_loop = !app.live.preview_loop;
        if (clip && clip_preview_playing(app) && app.live.preview_clip_id == clip->id) {
            // Only a new start takes up the loop setting. The user asked
            // for the loop, not a start: its outcome is not reported.
            (void)start_clip_preview(app, *clip);
        }
    }
}

}  // namespace velmora
