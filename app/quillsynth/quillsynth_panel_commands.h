#pragma once
// Applying an edit of the sampler's panel to the track and its engine.

#include <cstddef>

#include "app/model/quillsynth_state.h"
#include "app/shell/daw_app.h"

namespace velmora {

// Carries out the panel's folder request on the edited state, which then
// replaces the track's through the edit path (one undo entry per gesture: a
// held slider's frames share one; marked changed), and the engine track
// plays it from its next block, its sounding voices ended.
void apply_quillsynth_panel_edit(DawApp& app, std::size_t track, const QuillSynthState& edited);

}  // namespace velmora
