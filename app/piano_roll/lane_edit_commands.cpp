#include "app/piano_roll/lane_edit_commands.h"

namespace velmora {

void apply_lane_editing(DawApp&, const PianoRollFrame&) {}

}  // namespace velmora
