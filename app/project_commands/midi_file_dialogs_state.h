#pragma once
// The MIDI import dialog and the MIDI export's file name.

#include <optional>
#include <string>

#include "app/project/midi_import.h"

namespace velmora {

struct MidiFileDialogsState {
    bool show_import_midi = false;
    std::optional<MidiImportDialogState> midi_import;
    std::string midi_export_file_name = "export.mid";
};

}  // namespace velmora
