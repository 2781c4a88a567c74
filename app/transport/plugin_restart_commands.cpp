/*
 * Stops running playback and starts the song again from beat 0 through play_from_start, leaving
 * either the start's error or a success note in the status.
 */
#include "app/transport/plugin_restart_commands.h"

#include "app/transport/playback_start_commands.h"
#include "app/transport/transport_commands.h"

namespace velmora {

void restart_audio_for_new_plugin(DawApp& app) {
    if (!app.live.playing) return;
    stop_playback(app);
    set_song_playing(app, true);
    if (const Result<void> started = play_from_start(app); !started) {
        app.status_text = "Audio restart failed: " + started.error();
        return;
    }
    app.status_text = "Audio restarted for new VST3";
}

}  // namespace velmora
