// The File menu's Import MIDI and Export MIDI: a file picker, then the
// import or export of that file.

#include "app/shell/daw_app.h"
#include "app/project_commands/midi_commands.h"
#include "app/project_commands/midi_import_commands.h"

namespace velmora {

namespace {

FileFilter midi_file_filter() { return FileFilter{"MIDI", {"mid", "midi"}}; }

}  // namespace

Result<void> import_midi_command(DawApp& app) {
    const auto chosen = app.file_picker->pick_open_file(midi_file_filter());
    if (!chosen) return {};
    // The chosen path is used as the bytes it is: a Linux file name need not
    // be UTF-8, and a repaired text would name another file.
    return import_midi_file(app, *chosen);
}

Result<void> export_midi_command(DawApp& app) {
    const auto chosen = app.file_picker->pick_save_file(midi_file_filter(), app.midi_files.midi_export_file_name);
    if (!chosen) return {};
    return export_midi_to(app, *chosen);
}

}  // namespace velmora
