#pragma once
// Moving a track's stored instrument parameters onto a new parameter list,
// and writing its MIDI program into the stored value of its program
// parameter. Both touch only stored values, never a live plug-in.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/model/track.h"
#include "app/plugins/plugin_param_info.h"

namespace velmora {

// One value per new parameter, in its order: the stored value of the same id,
// else of the same normalised name, else the parameter's default. Only stored
// parameters with a value count; a later one with the same key wins.
std::vector<float> apply_plugin_param_values(const std::vector<StoredParam>& stored,
                                             const std::vector<PluginParamInfo>& params);

// Position of the first stored instrument parameter whose name contains
// "program", "patch" or "preset", ignoring case.
std::optional<std::size_t> program_param_index(const Track& track);

// The track's MIDI program / 127 (clamped to 0..1) becomes the stored value
// of its program parameter, when it has a program, such a parameter and a
// stored value.
void apply_program_to_param_values(Track& track);

}  // namespace velmora
