#pragma once
// General MIDI presets: one preset per General MIDI program for a plug-in
// instrument, each parameter set from the program family's generic voice by
// keywords in its name, so an imported MIDI track sounds roughly like its
// program on any instrument.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/preset_file.h"
#include "app/plugins/plugin_param_info.h"

namespace velmora {

inline constexpr int kGmProgramCount = 128;

// "001 Acoustic Grand Piano": the program plus one, three digits, and its
// General MIDI name.
std::string gm_preset_name(std::uint8_t program);
// The program's preset file in the instrument's folder of a preset folder.
std::filesystem::path gm_preset_path(const std::filesystem::path& presets_folder, std::string_view instrument_path,
                                     std::uint8_t program);
// The value a parameter of this name takes for the program: the program
// itself for a program selector, a slot of the family voice for envelope,
// filter, gain and modulation names, else its default (clamped to 0..1).
float gm_param_value(std::string_view param_name, float default_value, std::uint8_t program);
// The preset record: every parameter by name and id, no state blobs (loading
// sets the parameters one by one).
Vst3PresetFile build_gm_preset(std::string_view instrument_path, const std::vector<PluginParamInfo>& params,
                               std::uint8_t program);

}  // namespace velmora
