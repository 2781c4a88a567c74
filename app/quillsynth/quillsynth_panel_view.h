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

// True when a control changed `state` in this frame, or a folder button
// filed its request (app.quillsynth_panel): choosing and reloading ask the
// user, copy, scan and decode, which apply_quillsynth_panel_edit does after
// drawing. A folder set that way shows from the next frame.
bool draw_quillsynth_panel(DawApp& app, QuillSynthState& state, const std::optional<std::string>& project_folder);

}  // namespace velmora
