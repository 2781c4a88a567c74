#pragma once
// The audio clip view's buttons, carried out after it is drawn: preview the
// clip's file, stop the preview, and loop it.

#include <optional>

#include "app/model/clip_location.h"
#include "app/shell/daw_app.h"

namespace velmora {

struct AudioClipViewRequests {
    bool play = false;
    bool stop = false;
    bool toggle_loop = false;
};

// Play previews the clip at `location` ("Audio preview: play", else
// "Audio preview failed: " and the reason); Stop stops any preview ("Audio
// preview: stop"); Loop flips the loop setting and restarts only this
// clip's running preview, so that the setting takes effect.
void carry_out_audio_clip_requests(DawApp& app, std::optional<ClipLocation> location,
                                   const AudioClipViewRequests& requests);

}  // namespace velmora
