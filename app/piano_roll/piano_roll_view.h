#pragma once
// The piano roll's canvas: ruler, keyboard column, note grid and lane strip
// of the selected MIDI clip, drawn into the current window's free area.

#include <optional>

#include "app/model/clip_location.h"
#include "app/shell/daw_app.h"

namespace velmora {

// `location` is the selected clip's place, looked up by the host this frame.
void draw_piano_roll(DawApp& app, std::optional<ClipLocation> location);

}  // namespace velmora
