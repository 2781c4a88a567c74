#pragma once
// What the instrument chooser's three buttons do.

#include <cstddef>
#include <optional>

#include "app/shell/daw_app.h"

namespace velmora {

enum class ChooserAction { None, Choose, OpenUi, Clear };

// Without a track every action is ignored; "Open UI" also while blocked
// (a built-in instrument has no editor).
void carry_out_chooser_action(DawApp& app, std::optional<std::size_t> track, bool open_ui_blocked,
                              ChooserAction action);

// Removes the track's instrument: its editor closes, the path, sampler
// settings and parameter lists go (one undo entry, marked changed), the live
// instance is retired, and running playback restarts.
void clear_track_instrument(DawApp& app, std::size_t track);

}  // namespace velmora
