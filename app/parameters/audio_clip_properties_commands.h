#pragma once
// Carrying out what the audio clip properties block returned.

#include "app/parameters/audio_clip_properties_view.h"

namespace velmora {

// The edit through the edit path (one undo entry per gesture), then the
// analysis request.
void apply_audio_clip_properties(DawApp& app, const AudioClipPropertiesInputs& inputs,
                                 const AudioClipPropertiesResult& result);

}  // namespace velmora
