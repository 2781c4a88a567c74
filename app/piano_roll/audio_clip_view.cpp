#include "app/piano_roll/audio_clip_view.h"

namespace velmora {

void draw_audio_clip_view(DawApp&, std::optional<ClipLocation>) {}

}  // namespace velmora
