#include "app/quillsynth/quillsynth_panel_view.h"

namespace velmora {

bool draw_quillsynth_panel(DawApp&, QuillSynthState&, const std::optional<std::string>&) { return false; }

}  // namespace velmora
