#include "app/parameters/audio_clip_properties_commands.h"

namespace velmora {

void apply_audio_clip_properties(DawApp&, const AudioClipPropertiesInputs&, const AudioClipPropertiesResult&) {}

}  // namespace velmora
