#pragma once
// Adding, removing, copying and moving tracks. The project's tracks and the
// engine's per-track handles change at the same index together, every clip
// learns its track's new index, the track indices held elsewhere follow
// their tracks, and the engine is in step again before the command returns.

#include "app/shell/daw_app.h"

namespace velmora {

// Each keeps track_runtimes in the order of the tracks, lets every track
// index held elsewhere follow its track and brings the engine in step.
void add_track(DawApp& app);

// Refused for the only track; its live instances are retired.
void remove_selected_track(DawApp& app);

// A copy with its clips (new ids, the same links), or without them.
void duplicate_selected_track(DawApp& app);

void clone_selected_track(DawApp& app);

// Opens the Rename Track dialog with the selected track's name.
void begin_rename_track(DawApp& app);

void move_track(DawApp& app, std::size_t from, std::size_t to);

}  // namespace velmora
