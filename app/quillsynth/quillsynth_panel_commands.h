#pragma once
// Applying an edit of the sampler's panel to the track and its engine.

#include <cstddef>

#include "app/model/quillsynth_state.h"
#include "app/shell/daw_app.h"

namespace velmora {

// The edited state replaces the track's through the edit path (one undo
// entry per gesture, marked changed), and the engine track plays it.
void apply_quillsynth_panel_edit(DawApp& app, std::size_t track, const QuillSynthState& edited);

}  // namespace velmora
