#pragma once
// A preset file (".velmopreset.json"): the sound of a track's instrument,
// as plug-in parameters and states or as a whole sampler state.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/json_fwd.h"
#include "app/model/quillsynth_state.h"

namespace velmora {

struct Vst3PresetFile {
    std::uint32_t version = 1;
    std::string name;
    std::string plugin;  // display name of the instrument it belongs to
    std::vector<std::string> param_names;
    std::vector<std::uint32_t> param_ids;
    std::vector<float> param_values;
    std::string component_state;   // Base64; empty: no state
    std::string controller_state;  // Base64; empty: no state
    std::optional<QuillSynthState> quillsynth;

    bool operator==(const Vst3PresetFile&) const = default;
};

void write_json(json::Writer& w, const Vst3PresetFile& preset);
bool read_json(json::Reader& r, Vst3PresetFile& preset);

}  // namespace velmora
