/*
 * Matches restored tracks to existing engine handles by key, then checks whether the plug-in
 * instances in those handles still suit the track. Instances that do not fit, and those of handles
 * nobody claimed, are moved into one released list instead of being destroyed here. The caller
 * receives that list together with the new handles and decides when the instances go.
 */
#include "app/project/track_runtime_pairing.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace velmora {

namespace {

// A missing CLAP id stands for the file's first plug-in, and loading fills
// it in, so only two ids that are both known can differ.
bool same_plugin(const std::string& path, const std::optional<std::string>& clap_id, const std::string& other_path,
                 const std::optional<std::string>& other_clap_id) {
    // With equal paths, "a" against a missing id matches, while "a" against "b" does not.
    return path == other_path && (!clap_id || !other_clap_id || *clap_id == *other_clap_id);
}

bool same_instrument(const Track& a, const Track& b) {
    // When either track has no instrument, they match only if both have none; the ids are then not
    // looked at.
    if (!a.instrument_path || !b.instrument_path) return a.instrument_path == b.instrument_path;
    return same_plugin(*a.instrument_path, a.instrument_clap_id, *b.instrument_path, b.instrument_clap_id);
}

bool same_effects(const Track& a, const Track& b) {
    if (a.effects.size() != b.effects.size()) return false;
    // Compared slot by slot, so the same plug-ins in another order count as a different list.
    for (std::size_t i = 0; i < a.effects.size(); ++i) {
        const EffectSlot& x = a.effects[i];
        const EffectSlot& y = b.effects[i];
        if (!same_plugin(x.path, x.clap_id, y.path, y.clap_id)) return false;
    }
    return true;
}

void release_instrument(TrackRuntime& runtime, std::vector<SharedPluginInstance>& released) {
    // The exchange leaves the slot empty; moving out of the optional alone would leave it holding
    // a moved-from instance.
    if (auto instrument = std::exchange(runtime.instrument, std::nullopt)) released.push_back(std::move(*instrument));
}

// An empty chain is built again from the restored effect list when next used.
void release_effects(TrackRuntime& runtime, std::vector<SharedPluginInstance>& released) {
    for (std::optional<SharedPluginInstance>& effect : runtime.effects) {
        if (effect) released.push_back(std::move(*effect));
    }
    runtime.effects.clear();
    runtime.short_effect_chain.reset();
}

// Keeps the instances the restored track can still use; `before` is the
// track the handles served until now, if any.
void fit_instances(TrackRuntime& runtime, const Track* before, const Track& restored,
                   std::vector<SharedPluginInstance>& released) {
    // Instrument and effects are judged apart, so a changed effect list does not cost the track
    // its live instrument. Without a known earlier track nothing can be compared, and both are
    // released.
    if (!before || !same_instrument(*before, restored)) release_instrument(runtime, released);
    if (!before || !same_effects(*before, restored)) release_effects(runtime, released);
}

}  // namespace

// With handles keyed 5 and 7 and restored keys 7 and 9, the first track takes the handles at index
// 1, the second gets new ones under key 9, and the instances of key 5 are released.
PairedRuntimes pair_track_runtimes(std::vector<TrackRuntime> runtimes, const std::vector<Track>& tracks,
                                   std::span<const std::uint64_t> keys, const std::vector<Track>& restored) {
    std::unordered_map<std::uint64_t, std::size_t> index_of_key;
    // emplace keeps the first index if a key occurs twice; the later handles stay unclaimed and
    // are emptied at the end.
    for (std::size_t i = 0; i < runtimes.size(); ++i) index_of_key.emplace(runtimes[i].key, i);

    PairedRuntimes paired;
    paired.runtimes.reserve(restored.size());
    // Marks handles already moved out, so a key repeated among the restored tracks cannot hand out
    // a moved-from runtime.
    std::vector<bool> taken(runtimes.size(), false);
    for (std::size_t r = 0; r < restored.size(); ++r) {
        const auto found = r < keys.size() ? index_of_key.find(keys[r]) : index_of_key.end();
        if (found != index_of_key.end() && !taken[found->second]) {
            const std::size_t i = found->second;
            taken[i] = true;
            TrackRuntime runtime = std::move(runtimes[i]);
            // The comparison uses the track at the handles' old index i, not at r, because the
            // track may have moved in the list.
            fit_instances(runtime, i < tracks.size() ? &tracks[i] : nullptr, restored[r], paired.released);
            paired.runtimes.push_back(std::move(runtime));
        } else {
            TrackRuntime runtime = new_track_runtime(restored[r]);
            // A restored track beyond the end of the keys keeps the key its new runtime came with.
            if (r < keys.size()) runtime.key = keys[r];
            paired.runtimes.push_back(std::move(runtime));
        }
    }
    for (std::size_t i = 0; i < runtimes.size(); ++i) {
        // Claimed runtimes were moved from and must not be touched again.
        if (taken[i]) continue;
        release_instrument(runtimes[i], paired.released);
        release_effects(runtimes[i], paired.released);
    }
    return paired;
}

}  // namespace velmora
