#pragma once
// The track header's Solo and Mute. Both are saved with the project, so they
// mark it changed (autosave and the unsaved-changes prompt see them), and the
// engine hears them at once.

#include "app/shell/daw_app.h"

namespace velmora {

// The track header's mixer flags: exclusive solo, and mute.
void toggle_track_solo(DawApp& app, std::size_t track_index);

void toggle_track_mute(DawApp& app, std::size_t track_index);

}  // namespace velmora
