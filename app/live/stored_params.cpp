/*
 * Fits a track's stored parameter values to a plug-in's current parameter list and puts the MIDI
 * program into the matching stored value. Values are looked up through two maps built from the
 * same stored list, one by id and one by normalised name. The program step works on the track's
 * stored list alone and finds its parameter by name.
 */
#include "app/live/stored_params.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "app/core/text.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {

// The key function returns nullopt for a parameter that lacks the key, which keeps it out of this
// map while the other map may still hold it.
template <class Key, class KeyOf>
std::unordered_map<Key, float> values_by_key(const std::vector<StoredParam>& stored, KeyOf key_of) {
    std::unordered_map<Key, float> map;
    for (const StoredParam& param : stored) {
        const std::optional<Key> key = key_of(param);
        // Assignment rather than insertion lets a later duplicate replace an earlier one.
        if (key && param.value) map[*key] = *param.value;
    }
    return map;
}

bool names_program(std::string_view name) {
    static constexpr std::array<std::string_view, 3> kWords{"program", "patch", "preset"};
    // Only the name is lowered, so the words above must stay in lower case. They match anywhere in
    // it: "Preset Bank" counts.
    const std::string lower = ascii_lower(name);
    return std::any_of(kWords.begin(), kWords.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

}  // namespace

std::vector<float> apply_plugin_param_values(const std::vector<StoredParam>& stored,
                                             const std::vector<PluginParamInfo>& params) {
    const auto by_id = values_by_key<std::uint32_t>(stored, [](const StoredParam& param) { return param.id; });
    // Both sides of the name lookup go through the same normalisation; changing it on one side
    // alone would break the match.
    const auto by_name = values_by_key<std::string>(stored, [](const StoredParam& param) {
        return param.name ? std::optional<std::string>(normalize_param_name(*param.name)) : std::nullopt;
    });

    std::vector<float> values;
    values.reserve(params.size());
    for (const PluginParamInfo& param : params) {
        // The id goes first, so a renamed parameter keeps its value. The name helps when the ids
        // have changed. One stored value can serve several new parameters that share a name.
        if (const auto id = by_id.find(param.id); id != by_id.end()) {
            values.push_back(id->second);
        } else if (const auto name = by_name.find(normalize_param_name(param.name)); name != by_name.end()) {
            values.push_back(name->second);
        } else {
            values.push_back(static_cast<float>(param.default_value));
        }
    }
    return values;
}

std::optional<std::size_t> program_param_index(const Track& track) {
    const std::vector<StoredParam>& params = track.instrument_params;
    const auto found = std::find_if(params.begin(), params.end(),
                                    [](const StoredParam& param) { return param.name && names_program(*param.name); });
    if (found == params.end()) return std::nullopt;
    return static_cast<std::size_t>(found - params.begin());
}

void apply_program_to_param_values(Track& track) {
    if (!track.midi_program) return;
    const std::optional<std::size_t> index = program_param_index(track);
    // Only the first matching parameter is considered: if it has no stored value, nothing is
    // written and no later match is tried.
    if (!index || !track.instrument_params[*index].value) return;
    // Program 64 becomes about 0.504, and 127 becomes 1.
    const float value = static_cast<float>(*track.midi_program) / 127.0f;
    track.instrument_params[*index].value = std::clamp(value, 0.0f, 1.0f);
}

}  // namespace velmora
