#pragma once
// The live instance of one effect slot of a track, keeping the track's live
// effect chain in step with its effect list.

#include "app/shell/daw_app.h"

namespace velmora {

// Rebuilds the track's live effect chain when it no longer matches its
// effect list; the number of effects that did not load.
std::size_t fit_live_effect_chain(DawApp& app, std::size_t track_index, std::size_t channels);

// The live instance of an effect slot; the chain is rebuilt when it no
// longer matches the track's effects, a missing effect file is cleared.
std::optional<SharedPluginInstance> resolve_effect_instance(DawApp& app, std::size_t track_index, std::size_t slot,
                                                            std::size_t channels);

}  // namespace velmora
