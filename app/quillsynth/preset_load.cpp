/*
 * Takes a preset from disk to a track in separate steps: read and parse, compare the instrument,
 * decode both state blobs, then store. Only the last step touches the track and it reports no
 * failure, so a caller that runs it last leaves the track as it was on an error. Stored parameter
 * values are matched by id or by name, and entries left with no content are removed.
 */
#include "app/quillsynth/preset_load.h"

#include <algorithm>
#include <map>
#include <string>

#include "app/core/file_io.h"
#include "app/core/file_limits.h"
#include "app/core/text.h"
#include "app/model/base64.h"
#include "app/model/json_codec.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace {

Result<StateBlob> decode_blob(const std::string& text) {
    // A missing state is no error: the empty blob later tells store_preset_in_track to keep the
    // track's own.
    if (text.empty()) return StateBlob{};
    return base64_decode(text);
}

void drop_empty_params(std::vector<StoredParam>& params) {
    // Tests presence, not size: an entry whose only content is the value 0 stays.
    std::erase_if(params, [](const StoredParam& p) { return !p.name && !p.id && !p.value; });
}

// Values follow the names: every named parameter gets one (0 when it had
// none), and a value past the names goes.
void set_values_by_name(std::vector<StoredParam>& params, const Vst3PresetFile& preset) {
    // Must come before the loop below, which would otherwise fill in zeros and clear values for a
    // preset that brings nothing by name.
    if (preset.param_names.empty() || preset.param_values.empty()) return;
    for (StoredParam& param : params) {
        param.value = param.name ? std::optional<float>(param.value.value_or(0.0f)) : std::nullopt;
    }
    std::map<std::string, float> by_name;
    const std::size_t pairs = std::min(preset.param_names.size(), preset.param_values.size());
    // Three names with two values make two pairs; when two names normalise alike, the later one
    // wins.
    for (std::size_t i = 0; i < pairs; ++i) by_name[normalize_param_name(preset.param_names[i])] = preset.param_values[i];
    for (StoredParam& param : params) {
        if (!param.name) continue;
        if (const auto found = by_name.find(normalize_param_name(*param.name)); found != by_name.end()) {
            param.value = found->second;
        }
    }
    drop_empty_params(params);
}

// A track whose ids and values do not pair up takes the preset's lists
// whole (its names stay); otherwise each id the preset knows gets its value.
void set_values_by_id(std::vector<StoredParam>& params, const Vst3PresetFile& preset) {
    const std::size_t ids = count_ids(params);
    // No ids at all, or two ids beside one value, leads into this branch.
    if (ids == 0 || ids != count_values(params)) {
        // Sized to the longest list so that neither a track name nor a preset entry is cut off.
        // With 5 track entries, 3 ids and 2 values, entries 0 and 1 get both, entry 2 an id only,
        // and 3 and 4 stay only if they are named.
        params.resize(std::max({params.size(), preset.param_ids.size(), preset.param_values.size()}));
        for (std::size_t i = 0; i < params.size(); ++i) {
            params[i].id = i < preset.param_ids.size() ? std::optional(preset.param_ids[i]) : std::nullopt;
            params[i].value = i < preset.param_values.size() ? std::optional(preset.param_values[i]) : std::nullopt;
        }
        drop_empty_params(params);
        return;
    }
    std::map<std::uint32_t, float> by_id;
    const std::size_t pairs = std::min(preset.param_ids.size(), preset.param_values.size());
    for (std::size_t i = 0; i < pairs; ++i) by_id[preset.param_ids[i]] = preset.param_values[i];
    for (StoredParam& param : params) {
        // Preset ids the track does not have are not added, and a track id the preset lacks keeps
        // its value.
        if (!param.id) continue;
        if (const auto found = by_id.find(*param.id); found != by_id.end()) param.value = found->second;
    }
}

}  // namespace

Result<Vst3PresetFile> read_preset_file(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path, kMaxJsonFileBytes);
    if (!bytes) return fail(bytes.error());
    return json::from_json<Vst3PresetFile>(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool preset_fits_instrument(const Vst3PresetFile& preset, std::string_view instrument_path) {
    return ascii_lower(preset.plugin) == ascii_lower(instrument_display_name(instrument_path));
}

Result<PresetStates> decode_preset_states(const Vst3PresetFile& preset) {
    auto component = decode_blob(preset.component_state);
    if (!component) return fail(component.error());
    auto controller = decode_blob(preset.controller_state);
    if (!controller) return fail(controller.error());
    return PresetStates{std::move(*component), std::move(*controller)};
}

void store_preset_in_track(Track& track, const Vst3PresetFile& preset, const PresetStates& states) {
    if (!states.component.empty()) track.plugin_state_component = states.component;
    if (!states.controller.empty()) track.plugin_state_controller = states.controller;
    // One empty list is enough to go by name. With ids but no values that call returns at once, so
    // the parameters stay as they are.
    if (preset.param_ids.empty() || preset.param_values.empty()) {
        set_values_by_name(track.instrument_params, preset);
    } else {
        set_values_by_id(track.instrument_params, preset);
    }
}

}  // namespace velmora
