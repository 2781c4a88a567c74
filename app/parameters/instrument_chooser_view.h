#pragma once
// The instrument chooser: "Choose", "Open UI" and "Clear" as icon buttons.

#include "app/parameters/instrument_chooser_commands.h"
#include "app/shell/daw_app.h"

namespace velmora {

// Drawn with or without a track; returns the button clicked.
ChooserAction draw_instrument_chooser(DawApp& app);

}  // namespace velmora
