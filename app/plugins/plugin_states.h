#pragma once
// Storing a live instrument's saved state into its track, and telling
// whether a track has one to give back.

#include <optional>
#include <utility>

#include "app/plugins/plugin_instance.h"
#include "app/model/track.h"

namespace velmora {

// `saved` is (component, controller) as the instance gave it; a CLAP
// instance's one state is the component. The component is the plug-in's
// state proper: when it comes back empty the save failed, and the track keeps
// the blobs it has rather than losing them. Otherwise each blob is stored,
// an empty one as absent.
void store_saved_plugin_state(Track& track, std::pair<StateBlob, StateBlob> saved);

// A plug-in without a state of its own keeps its sound in its parameter
// values; those are stored when the track has no values for its ids yet.
void fill_values_from_instance(Track& track, const SharedPluginInstance& instrument);

// Each stored parameter with an id takes the instance's current value of it,
// where the instance tells one (a CLAP instance tells none).
void read_values_from_instance(std::vector<StoredParam>& params, const SharedPluginInstance& instrument);

// Whether a stored (component, controller) pair holds a state to restore: an
// empty blob counts as none, so a pair of empty ones leaves the parameter
// values in charge.
inline bool has_plugin_state(const std::optional<StateBlob>& component, const std::optional<StateBlob>& controller) {
    const auto present = [](const std::optional<StateBlob>& blob) { return blob && !blob->empty(); };
    return present(component) || present(controller);
}

}  // namespace velmora
