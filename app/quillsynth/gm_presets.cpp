/*
 * Turns a General MIDI program number into a preset: its name, its file path and a value for each
 * parameter of an instrument. The record and the path take their name from the same function, so a
 * file's name follows the preset inside it. Each value comes from the parameter's name alone,
 * matched against an ordered list of keywords, with the voice of the program's family supplying
 * the number. Nothing here keeps state or writes files.
 */
#include "app/quillsynth/gm_presets.h"

#include <algorithm>
#include <array>
#include <spdlog/fmt/fmt.h>

#include "app/model/file_names.h"
#include "app/model/gm_tables.h"
#include "app/model/plugin_path_kinds.h"
#include "app/model/track_labels.h"
#include "app/quillsynth/preset_folders.h"

namespace velmora {

namespace {

// Plain substring search that minds upper and lower case, so callers pass a normalized name. A
// word also matches inside a longer one.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != text.npos; });
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != text.npos; }

// Names such as "Env1 Rel" or "AmpAtk" abbreviate at the end only: "RelVel"
// is no release.
bool names_stage(std::string_view name, std::string_view word, std::string_view suffix) {
    return contains(name, word) || name.ends_with(suffix);
}

}  // namespace

std::string gm_preset_name(std::uint8_t program) {
    return fmt::format("{:03} {}", static_cast<int>(program) + 1, gm_program_name(program));
}

std::filesystem::path gm_preset_path(const std::filesystem::path& presets_folder, std::string_view instrument_path,
                                     std::uint8_t program) {
    // Only the preset name is sanitized; the suffix is added afterwards and stays exactly as the
    // constant has it.
    return instrument_presets_folder(presets_folder, instrument_path) /
           (sanitize_file_name(gm_preset_name(program)) + std::string(kPresetFileSuffix));
}

// A program selector gets the program scaled by 127: program 0 gives 0, 64 gives about 0.504 and
// 127 gives 1. The clamp holds numbers above 127 at 1.
float gm_param_value(std::string_view param_name, float default_value, std::uint8_t program) {
    const GmVoice v = gm_family_voice(gm_program_family(program));
    const std::string n = normalize_param_name(param_name);
    // The first rule that holds decides: the order settles names that carry
    // two keywords ("Master Cutoff" is a gain).
    if (contains_any(n, {"preset", "program", "patch"})) return std::clamp(program / 127.0f, 0.0f, 1.0f);
    if (contains_any(n, {"gain", "volume", "master"})) return v.gain;
    if (names_stage(n, "attack", "atk")) return v.attack;
    if (names_stage(n, "decay", "dec")) return v.decay;
    if (names_stage(n, "sustain", "sus")) return v.sustain;
    if (names_stage(n, "release", "rel")) return v.release;
    if (contains_any(n, {"cutoff", "filtercut", "cut"})) return v.cutoff;
    // "res" is also part of "preset", one reason the selector rule has to stand at the top. The
    // same short word covers "resonance" and "filterres".
    if (contains_any(n, {"resonance", "filterres", "res"})) return v.resonance;
    if (contains(n, "vibrato") && contains(n, "rate")) return v.vibrato_rate;
    // "int" catches names such as "Vibrato Intensity". A vibrato name with neither a rate nor an
    // amount word falls through to its default.
    if (contains(n, "vibrato") && contains_any(n, {"int", "amount"})) return v.vibrato_amount;
    if (contains(n, "tremolo") && contains(n, "rate")) return v.tremolo_rate;
    if (contains(n, "tremolo") && contains_any(n, {"int", "amount"})) return v.tremolo_amount;
    // A default outside the range is pulled in: 440 becomes 1 and -3 becomes 0.
    return std::clamp(default_value, 0.0f, 1.0f);
}

// The three lists grow together, so entry i of each describes the same parameter. Parameters that
// share a name are all kept, told apart by id, and an empty parameter list gives a preset with
// empty lists.
Vst3PresetFile build_gm_preset(std::string_view instrument_path, const std::vector<PluginParamInfo>& params,
                               std::uint8_t program) {
    Vst3PresetFile preset;
    preset.version = 1;
    preset.name = gm_preset_name(program);
    preset.plugin = instrument_display_name(instrument_path);
    for (const PluginParamInfo& param : params) {
        preset.param_names.push_back(param.name);
        preset.param_ids.push_back(param.id);
        preset.param_values.push_back(gm_param_value(param.name, static_cast<float>(param.default_value), program));
    }
    return preset;
}

}  // namespace velmora
