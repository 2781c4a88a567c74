#include "app/model/track.h"

#include "app/model/json_record.h"
#include "app/model/note_json.h"

namespace velmora {

namespace {
const auto kSchema = json::record<Track>("Track",
    json::required("name", &Track::name),
    json::required("clips", &Track::clips),
    json::required("level", &Track::level),
    json::required("muted", &Track::muted),
    json::required("solo", &Track::solo),
    json::required("midi_notes", &Track::midi_notes),
    json::optional("instrument_path", &Track::instrument_path),
    json::defaulted("instrument_clap_id", &Track::instrument_clap_id, std::nullopt),
    json::required("effect_paths", &Track::effect_paths),
    json::defaulted("effect_clap_ids", &Track::effect_clap_ids, {}),
    json::defaulted("effect_bypass", &Track::effect_bypass, {}),
    json::defaulted("effect_params", &Track::effect_params, {}),
    json::defaulted("effect_param_ids", &Track::effect_param_ids, {}),
    json::defaulted("effect_param_values", &Track::effect_param_values, {}),
    json::required("params", &Track::params),
    json::defaulted("param_ids", &Track::param_ids, {}),
    json::defaulted("param_values", &Track::param_values, {}),
    json::defaulted("plugin_state_component", &Track::plugin_state_component, std::nullopt),
    json::defaulted("plugin_state_controller", &Track::plugin_state_controller, std::nullopt),
    json::defaulted("automation_lanes", &Track::automation_lanes, {}),
    json::required("automation_channels", &Track::automation_channels),
    json::defaulted("midi_cc_lanes", &Track::midi_cc_lanes, {}),
    json::defaulted("midi_program", &Track::midi_program, std::nullopt),
    json::defaulted("quillsynth", &Track::quillsynth, std::nullopt));
}  // namespace

void write_json(json::Writer& w, const Track& track) { json::write_record(w, track, kSchema); }
bool read_json(json::Reader& r, Track& track) { return json::read_record(r, track, kSchema); }

}  // namespace velmora
