#include "app/piano_roll/note_audition_commands.h"

namespace velmora {

void audition_note_on(DawApp&, std::uint8_t, std::uint8_t) {}

void audition_note_off(DawApp&, std::uint8_t) {}

}  // namespace velmora
