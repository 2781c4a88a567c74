#pragma once
// PulseSynth picks its patch with a program parameter rather than by MIDI
// program change, so a track's MIDI program is set on that parameter of the
// live instrument. A stored state already holds the patch the user chose and
// wins over the program.

#include "app/shell/daw_app.h"

namespace velmora {

// PulseSynth without a stored state: the MIDI program is set on the live
// instrument's program parameter and the values read back.
void apply_track_plugin_params(DawApp& app, std::size_t track_index);

}  // namespace velmora
