#pragma once
// The File menu's Import MIDI and Export MIDI: a file picker, then the
// import or export of that file.

#include "app/shell/daw_app.h"

namespace velmora {

Result<void> import_midi_command(DawApp& app);

Result<void> export_midi_command(DawApp& app);

}  // namespace velmora
