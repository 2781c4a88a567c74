#include "app/piano_roll/note_edit_commands.h"

namespace velmora {

void apply_note_editing(DawApp&, const PianoRollFrame&) {}

std::optional<ScaleBox> scale_box_for(std::span<const PianoRollNote>, const std::vector<std::size_t>&,
                                      const PianoGrid&) {
    return std::nullopt;
}

}  // namespace velmora
