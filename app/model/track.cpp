/*
 * Saves and loads a track through a flat record in which effects and instrument parameters are
 * parallel lists. Reading fills a TrackFile, moves its Track part out and then pairs the lists by
 * position into slots and parameters. Writing splits them into lists again and hands both parts to
 * the same schema. Each slot's listed flags remember which lists had an entry for it, so the lists
 * can be written with the lengths they were read with.
 */
#include "app/model/track.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "app/model/json_record.h"
#include "app/model/note_json.h"

namespace velmora {

namespace {

// A file keeps the effect chain and the instrument's parameters as parallel
// lists, entry k of each for the same effect or parameter.
struct ParallelLists {
    // This list alone decides how many effects there are; entries of the other effect lists past
    // its end become extra entries.
    std::vector<std::string> effect_paths;
    std::vector<std::optional<std::string>> effect_clap_ids;
    std::vector<bool> effect_bypass;
    std::vector<std::vector<std::string>> effect_params;
    std::vector<std::vector<std::uint32_t>> effect_param_ids;
    std::vector<std::vector<float>> effect_param_values;
    std::vector<std::string> params;
    std::vector<std::uint32_t> param_ids;
    std::vector<float> param_values;
};

// A track in the shape of its file.
struct TrackFile : Track, ParallelLists {};

// One table serves both reading and writing, so a changed key affects both. Track's effects,
// extra_effect_entries and instrument_params have no row here: they travel through the
// ParallelLists members, and a new field of a slot needs a list there too.
const auto kSchema = json::record<TrackFile>("Track",
    json::required("name", &Track::name),
    json::required("clips", &Track::clips),
    json::required("level", &Track::level),
    json::required("muted", &Track::muted),
    json::required("solo", &Track::solo),
    json::required("midi_notes", &Track::midi_notes),
    json::optional("instrument_path", &Track::instrument_path),
    json::defaulted("instrument_clap_id", &Track::instrument_clap_id, std::nullopt),
    json::required("effect_paths", &ParallelLists::effect_paths),
    json::defaulted("effect_clap_ids", &ParallelLists::effect_clap_ids, {}),
    json::defaulted("effect_bypass", &ParallelLists::effect_bypass, {}),
    json::defaulted("effect_params", &ParallelLists::effect_params, {}),
    json::defaulted("effect_param_ids", &ParallelLists::effect_param_ids, {}),
    json::defaulted("effect_param_values", &ParallelLists::effect_param_values, {}),
    json::required("params", &ParallelLists::params),
    json::defaulted("param_ids", &ParallelLists::param_ids, {}),
    json::defaulted("param_values", &ParallelLists::param_values, {}),
    json::defaulted("plugin_state_component", &Track::plugin_state_component, std::nullopt),
    json::defaulted("plugin_state_controller", &Track::plugin_state_controller, std::nullopt),
    json::defaulted("automation_lanes", &Track::automation_lanes, {}),
    json::required("automation_channels", &Track::automation_channels),
    json::defaulted("midi_cc_lanes", &Track::midi_cc_lanes, {}),
    json::defaulted("midi_program", &Track::midi_program, std::nullopt),
    json::defaulted("quillsynth", &Track::quillsynth, std::nullopt));

// ---- from the lists ----

template <class T>
std::optional<T> entry(const std::vector<T>& list, std::size_t index) {
    // Past the end means missing, which differs from an entry that is present but empty or 0.
    return index < list.size() ? std::optional<T>(list[index]) : std::nullopt;
}

// Returns a reference, so the empty fallback has to be static to outlive the call.
template <class T>
const std::vector<T>& entry_list(const std::vector<std::vector<T>>& lists, std::size_t index) {
    static const std::vector<T> kNone;
    return index < lists.size() ? lists[index] : kNone;
}

std::vector<StoredParam> paired_params(const std::vector<std::string>& names, const std::vector<std::uint32_t>& ids,
                                       const std::vector<float>& values) {
    // Sized by the longest list so that nothing is lost: 3 names with 2 ids and 2 values give 3
    // parameters, the last with a name alone.
    std::vector<StoredParam> params(std::max({names.size(), ids.size(), values.size()}));
    for (std::size_t i = 0; i < params.size(); ++i) params[i] = {entry(names, i), entry(ids, i), entry(values, i)};
    return params;
}

EffectSlot slot_of_lists(const ParallelLists& lists, std::size_t k) {
    EffectSlot slot;
    if (k < lists.effect_paths.size()) slot.path = lists.effect_paths[k];
    // Records whether each list reached position k, apart from what it held there. Without these
    // flags, a bypass entry of false would look the same as no entry, and the list could be
    // written back shorter.
    slot.listed = {.clap_id = k < lists.effect_clap_ids.size(),
                   .bypass = k < lists.effect_bypass.size(),
                   .param_names = k < lists.effect_params.size(),
                   .param_ids = k < lists.effect_param_ids.size(),
                   .param_values = k < lists.effect_param_values.size()};
    if (slot.listed.clap_id) slot.clap_id = lists.effect_clap_ids[k];
    // The flag is tested first, which keeps the index within the list; a slot without an entry is
    // not bypassed.
    slot.bypass = slot.listed.bypass && lists.effect_bypass[k];
    slot.params = paired_params(entry_list(lists.effect_params, k), entry_list(lists.effect_param_ids, k),
                                entry_list(lists.effect_param_values, k));
    return slot;
}

void take_lists(Track& track, const ParallelLists& lists) {
    const std::size_t effects = lists.effect_paths.size();
    // With 2 paths and 3 bypass entries, this is 3: two effects, then one extra entry without a
    // path.
    const std::size_t entries = std::max({effects, lists.effect_clap_ids.size(), lists.effect_bypass.size(),
                                          lists.effect_params.size(), lists.effect_param_ids.size(),
                                          lists.effect_param_values.size()});
    track.effects.clear();
    track.extra_effect_entries.clear();
    for (std::size_t k = 0; k < entries; ++k) {
        (k < effects ? track.effects : track.extra_effect_entries).push_back(slot_of_lists(lists, k));
    }
    track.instrument_params = paired_params(lists.params, lists.param_ids, lists.param_values);
}

// ---- to the lists ----

// One list of a file: an entry per item up to the last item that needs one;
// an item before it that needs none gives its (empty) value all the same.
template <class Item, class Needs, class Value>
auto column(const std::vector<Item>& items, Needs needs, Value value) {
    // Ends up one past the last item that needs an entry. If the first and third of four items
    // need one, the count is 3 and the second is written with its fallback value.
    std::size_t count = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (needs(items[i])) count = i + 1;
    }
    // The element type follows from what the value function returns, so each lambda must return
    // the type its list holds.
    std::vector<std::remove_cvref_t<std::invoke_result_t<Value, const Item&>>> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(value(items[i]));
    return out;
}

// If only the first two of three parameters have names, the list has two entries and the third
// parameter is again nameless when read. A gap before a named one is written as an empty name.
std::vector<std::string> names_of(const std::vector<StoredParam>& params) {
    return column(params, [](const StoredParam& p) { return p.name.has_value(); },
                  [](const StoredParam& p) { return p.name.value_or(std::string()); });
}

// Gaps before a later id are written as 0; the end of the list is what marks an id as missing.
std::vector<std::uint32_t> ids_of(const std::vector<StoredParam>& params) {
    return column(params, [](const StoredParam& p) { return p.id.has_value(); },
                  [](const StoredParam& p) { return p.id.value_or(0u); });
}

std::vector<float> values_of(const std::vector<StoredParam>& params) {
    return column(params, [](const StoredParam& p) { return p.value.has_value(); },
                  [](const StoredParam& p) { return p.value.value_or(0.0f); });
}

// A slot needs an entry in a list when the file had one, or when it holds
// more than that list's empty value.
ParallelLists lists_of(const Track& track) {
    // Effects come first and extra entries after them, which gives every slot the position k it
    // had when read. Pointers avoid copying the slots and are used only while the track is alive.
    std::vector<const EffectSlot*> entries;
    for (const EffectSlot& slot : track.effects) entries.push_back(&slot);
    for (const EffectSlot& slot : track.extra_effect_entries) entries.push_back(&slot);

    ParallelLists lists;
    // Extra entries get no path here. If they did, they would turn into effects at the next load.
    for (const EffectSlot& slot : track.effects) lists.effect_paths.push_back(slot.path);
    lists.effect_clap_ids = column(entries, [](const EffectSlot* s) { return s->listed.clap_id || s->clap_id; },
                                   [](const EffectSlot* s) { return s->clap_id; });
    // If only the second of three effects is bypassed and none was listed, this writes false and
    // true and stops there. With no flag and no bypass at all, the list stays empty.
    lists.effect_bypass = column(entries, [](const EffectSlot* s) { return s->listed.bypass || s->bypass; },
                                 [](const EffectSlot* s) { return s->bypass; });
    // The inner lists are cut to their own needed length. A slot whose parameter list was present
    // but empty in the file still gets an empty entry, because its flag is set.
    lists.effect_params =
        column(entries, [](const EffectSlot* s) { return s->listed.param_names || !names_of(s->params).empty(); },
               [](const EffectSlot* s) { return names_of(s->params); });
    lists.effect_param_ids =
        column(entries, [](const EffectSlot* s) { return s->listed.param_ids || !ids_of(s->params).empty(); },
               [](const EffectSlot* s) { return ids_of(s->params); });
    lists.effect_param_values =
        column(entries, [](const EffectSlot* s) { return s->listed.param_values || !values_of(s->params).empty(); },
               [](const EffectSlot* s) { return values_of(s->params); });
    lists.params = names_of(track.instrument_params);
    lists.param_ids = ids_of(track.instrument_params);
    lists.param_values = values_of(track.instrument_params);
    return lists;
}

}  // namespace

void write_json(json::Writer& w, const Track& track) {
    // The temporary record holds a full copy of the track beside its lists, so the caller's track
    // is not changed.
    json::write_record(w, TrackFile{track, lists_of(track)}, kSchema);
}

bool read_json(json::Reader& r, Track& track) {
    // Reading goes into a separate record, so the caller's track keeps its content when reading
    // fails.
    TrackFile file;
    if (!json::read_record(r, file, kSchema)) return false;
    // Moves only the Track part; the lists in the record stay intact for the next call. The order
    // matters, since this assignment replaces the effects and instrument parameters that
    // take_lists fills in.
    track = std::move(static_cast<Track&>(file));
    take_lists(track, file);
    return true;
}

}  // namespace velmora
