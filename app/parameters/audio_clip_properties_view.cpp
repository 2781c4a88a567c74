#include "app/parameters/audio_clip_properties_view.h"

namespace velmora {

AudioClipPropertiesResult draw_audio_clip_properties(const DawApp&, const AudioClipPropertiesInputs&,
                                                     ParametersRequests&) {
    return {};
}

}  // namespace velmora
