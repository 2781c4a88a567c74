#pragma once
// Storing a live instrument's saved state into its track.

#include <utility>

#include "app/mix/plugin_instance.h"
#include "app/model/track.h"

namespace velmora {

// `saved` is (component, controller) as the instance gave it; a CLAP
// instance's one state is the component. The component is the plug-in's
// state proper: when it comes back empty the save failed, and the track keeps
// the blobs it has rather than losing them. Otherwise each blob is stored,
// an empty one as absent.
void store_saved_plugin_state(Track& track, std::pair<StateBlob, StateBlob> saved);

}  // namespace velmora
