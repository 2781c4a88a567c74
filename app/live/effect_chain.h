#pragma once
// A track's live effect chain: one instance slot per effect of the track, in
// the order of its effect list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/plugins/plugin_instance.h"
#include "app/mix/track_runtime.h"
#include "app/model/track.h"

namespace velmora {

// How live effects are set up: the device rate, the largest block they
// process and the channel count of their input and output.
struct LiveLoadSettings {
    double sample_rate = 48000.0;
    std::uint32_t max_block = 512;
    std::size_t channels = 2;
};

struct LoadedEffectChain {
    std::vector<std::optional<SharedPluginInstance>> slots;
    // Effects that should have given an instance and did not (a built-in
    // "native:" effect never gives one and is not counted).
    std::size_t failed = 0;
};

// Loads every effect of the track, in order: a VST3 with `channels` inputs
// and outputs; a CLAP with its stored id, else its file's first plug-in id
// (then stored; a file's shorter list of CLAP ids is then written with an
// entry for every effect), `channels` inputs and at most 16 outputs. An effect that cannot be
// loaded, whose file lies outside the plug-in folders, or that is built in
// keeps an empty slot, so every later effect stays at the slot of its path,
// where its bypass flag, stored values and automation lanes address it.
// Each instance gets its slot's stored values before it is used.
LoadedEffectChain load_effect_chain(Track& track, const LiveLoadSettings& settings);

// The effect list a chain is built from.
EffectChainKey effect_chain_key(const Track& track, std::size_t channels);

}  // namespace velmora
