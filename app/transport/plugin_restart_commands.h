#pragma once
// Restarting running playback after a track's plug-in changed, so that the
// start makes every track's instances anew.

#include "app/shell/daw_app.h"

namespace velmora {

// Nothing while stopped. While playing: stop (back to beat 0), then play the
// song from the start; the status tells how it went.
void restart_audio_for_new_plugin(DawApp& app);

}  // namespace velmora
