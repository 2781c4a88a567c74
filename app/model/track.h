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
#include "app/model/effect_slot.h"
#include "app/model/json_fwd.h"
#include "app/model/piano_roll_note.h"
#include "app/model/quillsynth_state.h"
#include "app/model/stored_param.h"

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

    // The effect chain, in processing order; node routes and automation
    // lanes name an effect by its index here.
    std::vector<EffectSlot> effects;
    // What a file's per-effect lists held past the last effect, each entry
    // without a path. No effect uses them (only the name of an automation
    // lane for a slot without an effect reads them); they are kept so that
    // the file is written back as it was read.
    std::vector<EffectSlot> extra_effect_entries;

    // The instrument's stored parameters.
    std::vector<StoredParam> instrument_params;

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
