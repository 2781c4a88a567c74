#pragma once
// The application object's steps defined beside this header.

#include "app/shell/daw_app.h"

namespace velmora {

void load_settings(DawApp& app);

Result<void> save_settings(DawApp& app);

void ensure_default_midi_device(DawApp& app);

}  // namespace velmora
