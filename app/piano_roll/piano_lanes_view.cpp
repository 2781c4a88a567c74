#include "app/piano_roll/piano_lanes_view.h"

namespace velmora {

void paint_piano_lanes(const DawApp&, ImDrawList&, const PianoRollFrame&) {}

}  // namespace velmora
