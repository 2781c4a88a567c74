#include "app/piano_roll/piano_roll_view.h"

namespace velmora {

void draw_piano_roll(DawApp&, std::optional<ClipLocation>) {}

}  // namespace velmora
