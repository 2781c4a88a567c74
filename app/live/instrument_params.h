#pragma once
// A track instrument's parameter list read from its plug-in file, for a
// track that has no live instance.

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/model/track.h"
#include "app/plugins/plugin_param_info.h"
#include "app/core/result.h"

namespace velmora {

// By the path's format: none for a built-in instrument; a VST3 file is
// scanned without setting it up; a CLAP plug-in is loaded for the moment it
// takes to list its parameters (0 inputs, 2 outputs) and unloaded again. A
// CLAP track without a stored id gets its file's first plug-in id stored.
// Only a path inside the plug-in folders is opened (resolve_plugin_location).
Result<std::vector<PluginParamInfo>> list_instrument_params(Track& track, std::string_view path, double sample_rate,
                                                            std::uint32_t buffer_size);

}  // namespace velmora
