#pragma once
// The built-in sampler's panel: sample folder, mode, envelope, modulation and
// performance settings. It edits a copy of the track's state and says whether
// the user changed it; the host applies the copy after drawing.

#include <optional>
#include <string>

#include "app/media/audio_cache.h"
#include "app/model/quillsynth_state.h"
#include "app/shell/daw_app.h"

namespace velmora {

// True when a control changed `state` in this frame.
bool draw_quillsynth_panel(DawApp& app, QuillSynthState& state, const std::optional<std::string>& project_folder);

}  // namespace velmora
