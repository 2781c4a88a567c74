#pragma once
// Where presets live: a global preset folder beside the settings file and one
// inside the project folder, each with one subfolder per instrument.

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/core/result.h"

namespace velmora {

inline constexpr std::string_view kPresetFileSuffix = ".velmopreset.json";

// The settings file's folder (".": a bare file name), then assets/presets.
std::filesystem::path global_presets_folder_for(std::string_view settings_path);
// The project folder (trimmed, without a "\\?\" prefix), then assets/presets;
// none while the project has no folder.
std::optional<std::filesystem::path> project_presets_folder_for(std::string_view project_path);
// The instrument's subfolder of a preset folder, named after the instrument
// as the user sees it ("QuillSynth" for the built-in sampler).
std::filesystem::path instrument_presets_folder(const std::filesystem::path& presets_folder,
                                                std::string_view instrument_path);
// The file a preset of this name is kept in; "Preset name required" for a
// blank name.
Result<std::filesystem::path> named_preset_path(const std::filesystem::path& presets_folder,
                                                std::string_view instrument_path, std::string_view preset_name);

}  // namespace velmora
