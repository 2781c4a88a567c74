#pragma once
// Silences every voice: a one-frame block of 2048 note-offs (every key on
// every channel) through each live instrument.

#include "app/shell/daw_app.h"

namespace velmora {

// A note-off for every key on every channel to every live instrument.
void send_all_notes_off(DawApp& app);

}  // namespace velmora
