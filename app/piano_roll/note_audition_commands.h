#pragma once
// Hearing a key of the piano roll's keyboard: the engine's test tone at the
// key's pitch, and the note on the selected track's instrument.

#include <cstdint>

#include "app/shell/daw_app.h"

namespace velmora {

void audition_note_on(DawApp& app, std::uint8_t note, std::uint8_t velocity);

void audition_note_off(DawApp& app, std::uint8_t note);

}  // namespace velmora
