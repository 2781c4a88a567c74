#pragma once
// What an instrument or effect path designates: a built-in instrument
// ("native:..."), QuillSynth, a VST3 bundle or a CLAP file, and the name the
// user sees for it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/plugin_entry.h"
#include "app/model/stored_param.h"

namespace velmora {

inline constexpr std::string_view kQuillSynthPath = "native:quillsynth";

bool is_native_instrument_path(std::string_view path);
// Equal to "native:quillsynth" ignoring the case of ASCII letters.
bool is_quillsynth_path(std::string_view path);
PluginFormat plugin_format_of_path(std::string_view path);
// "QuillSynth", or the file stem with each "_" shown as a blank.
std::string instrument_display_name(std::string_view path);
// Lower-cased ASCII letters, without " ", "_" and "-".
std::string normalize_param_name(std::string_view name);

// Parameter debug log of FM-ratio parameters (only with VELMO_DEBUG_PARAMS).
void log_fm_ratio_params(std::size_t track_index, std::string_view stage, const std::vector<StoredParam>& params);

}  // namespace velmora
