/*
 * Stores an instrument's sound as JSON, with a single schema serving both reading and writing.
 */
#include "app/model/preset_file.h"

#include "app/model/json_record.h"

namespace velmora {

namespace {
// Only the version, name and plug-in are required. Parameters, states and the sampler state fall
// back to empty, so a preset can carry just the form its instrument uses. The version is read as
// data and not compared here.
const auto kSchema = json::record<Vst3PresetFile>("Vst3PresetFile",
    json::required("version", &Vst3PresetFile::version),
    json::required("name", &Vst3PresetFile::name),
    json::required("plugin", &Vst3PresetFile::plugin),
    json::defaulted("param_names", &Vst3PresetFile::param_names, {}),
    json::defaulted("param_ids", &Vst3PresetFile::param_ids, {}),
    json::defaulted("param_values", &Vst3PresetFile::param_values, {}),
    json::defaulted("component_state", &Vst3PresetFile::component_state, ""),
    json::defaulted("controller_state", &Vst3PresetFile::controller_state, ""),
    json::defaulted("quillsynth", &Vst3PresetFile::quillsynth, std::nullopt));
}  // namespace

void write_json(json::Writer& w, const Vst3PresetFile& preset) { json::write_record(w, preset, kSchema); }
bool read_json(json::Reader& r, Vst3PresetFile& preset) { return json::read_record(r, preset, kSchema); }

}  // namespace velmora
