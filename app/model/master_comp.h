#pragma once
// The master bus compressor and output level of a project.

#include "app/model/json_fwd.h"

namespace velmora {

struct MasterCompSettings {
    bool enabled = false;
    float threshold_db = -18.0f;
    float ratio = 2.0f;        // below 1 acts as 1
    float attack_ms = 10.0f;   // below 0.1 acts as 0.1
    float release_ms = 120.0f;
    float makeup_db = 0.0f;    // applied while enabled
    float level = 1.0f;        // linear output gain, taken as 0..2

    bool operator==(const MasterCompSettings&) const = default;
};

inline MasterCompSettings default_master_comp_settings() { return {}; }
inline MasterCompSettings copy_master_comp_settings(const MasterCompSettings& settings) { return settings; }

void write_json(json::Writer& w, const MasterCompSettings& settings);
bool read_json(json::Reader& r, MasterCompSettings& settings);

}  // namespace velmora
