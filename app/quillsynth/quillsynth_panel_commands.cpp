#include "app/quillsynth/quillsynth_panel_commands.h"

namespace velmora {

void apply_quillsynth_panel_edit(DawApp&, std::size_t, const QuillSynthState&) {}

}  // namespace velmora
