#pragma once
// The piano roll's tools panel: heading, the selected clip's id and name,
// the tool buttons and the note length, snap, lane and controller choices.
// The choices are view settings, set as they are drawn; the clip's name is
// saved data, so its edit is returned for after drawing.

#include <optional>

#include "app/model/clip_location.h"
#include "app/piano_roll/piano_tools_commands.h"
#include "app/shell/daw_app.h"

namespace velmora {

// `location` is the selected clip's place, looked up by the host this frame.
PianoToolsRequests draw_piano_tools_panel(DawApp& app, std::optional<ClipLocation> location);

// The Draw and Select buttons; a click makes its tool current.
void draw_piano_tools(DawApp& app);
// The "Note:" choice of the drawn notes' length.
void draw_note_length_menu(DawApp& app);
// The "Snap:" choice of the grid step.
void draw_piano_snap_menu(DawApp& app);
// The "Lane:" choice of the lane under the grid.
void draw_lane_mode_menu(DawApp& app);

}  // namespace velmora
