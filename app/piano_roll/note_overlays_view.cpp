#include "app/piano_roll/note_overlays_view.h"

namespace velmora {

void paint_note_edit_overlays(const DawApp&, ImDrawList&, const PianoRollFrame&) {}

}  // namespace velmora
