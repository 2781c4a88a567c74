#pragma once
// The MIDI import dialog's steps and the MIDI export of the selected track.

#include "app/shell/daw_app.h"

namespace velmora {

Result<void> import_midi_file(DawApp& app, std::string_view path);

Result<void> prepare_midi_import(DawApp& app, std::string_view path, std::optional<float> append_at_beat);

void apply_midi_import(DawApp& app);

Result<void> export_midi_to(DawApp& app, std::string_view path);

std::optional<std::string> find_plugin_by_name(DawApp& app, std::string_view name);

// Imported tracks from `first_new_track` on with an instrument and a
// program get their parameters listed and the program's preset.
void apply_imported_programs(DawApp& app, std::size_t first_new_track);

}  // namespace velmora
