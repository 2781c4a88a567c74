#pragma once
// The piano roll's central area for an audio clip: its waveform and the
// preview's play, stop and loop buttons.

#include <optional>

#include "app/model/clip_location.h"
#include "app/shell/daw_app.h"

namespace velmora {

void draw_audio_clip_view(DawApp& app, std::optional<ClipLocation> location);

}  // namespace velmora
