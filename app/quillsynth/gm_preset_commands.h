#pragma once
// Writing an instrument's General MIDI presets into the preset folders and
// giving a track the preset of a program.

#include "app/shell/daw_app.h"

namespace velmora {

// Writes the 128 General MIDI presets of the instrument into both preset
// folders, keeping every file that exists; `program`'s folder is made
// first. Built-in instruments and instruments without parameters fail.
Result<void> generate_gm_presets(DawApp& app, std::string_view instrument_path, std::uint8_t program);

// Loads the program's General MIDI preset into the track (the project
// folder's before the global one), generating the presets when neither exists.
Result<void> apply_gm_preset(DawApp& app, std::size_t track_index, std::uint8_t program);

}  // namespace velmora
