#pragma once
// One track: its clips, mixer settings, the notes its instrument plays, its
// instrument and effect chain with their stored parameters and states, and
// its automation and controller lanes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/automation.h"
#include "app/model/clip.h"
#include "app/model/json_fwd.h"
#include "app/model/quillsynth_state.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

struct Track {
    std::string name;
    std::vector<Clip> clips;
    float level = 1.0f;  // linear gain in the mix
    bool muted = false;
    bool solo = false;
    std::vector<PianoRollNote> midi_notes;  // derived from the MIDI clips, project beats

    // The instrument: a ".vst3" or ".clap" path, or "native:quillsynth".
    std::optional<std::string> instrument_path;
    std::optional<std::string> instrument_clap_id;

    // The effect chain: slot k is entry k of these six parallel lists. Only
    // effect_paths sets the count; a shorter list reads as empty entries.
    std::vector<std::string> effect_paths;
    std::vector<std::optional<std::string>> effect_clap_ids;
    std::vector<bool> effect_bypass;
    std::vector<std::vector<std::string>> effect_params;
    std::vector<std::vector<std::uint32_t>> effect_param_ids;
    std::vector<std::vector<float>> effect_param_values;

    // The instrument's stored parameters, paired by position.
    std::vector<std::string> params;
    std::vector<std::uint32_t> param_ids;
    std::vector<float> param_values;

    std::optional<std::vector<std::uint8_t>> plugin_state_component;
    std::optional<std::vector<std::uint8_t>> plugin_state_controller;

    std::vector<AutomationLane> automation_lanes;
    std::vector<std::string> automation_channels;  // parameter names to derive lanes for
    std::vector<MidiCcLane> midi_cc_lanes;
    std::optional<std::uint8_t> midi_program;
    std::optional<QuillSynthState> quillsynth;  // present exactly for the built-in sampler

    bool operator==(const Track&) const = default;
};

void write_json(json::Writer& w, const Track& track);
bool read_json(json::Reader& r, Track& track);

}  // namespace velmora
