/*
 * Derives preset locations purely by joining paths; nothing here creates a folder or looks at the
 * disk. A base folder comes from the settings path or the project path, and named_preset_path then
 * adds the instrument's subfolder and the file name.
 */
#include "app/quillsynth/preset_folders.h"

#include <string>

#include "app/core/text.h"
#include "app/model/file_names.h"
#include "app/model/path_texts.h"
#include "app/model/plugin_path_kinds.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

fs::path presets_below(const fs::path& folder) { return folder / "assets" / "presets"; }

}  // namespace

fs::path global_presets_folder_for(std::string_view settings_path) {
    fs::path folder = fs::path(std::string(settings_path)).parent_path();
    if (folder.empty()) folder = ".";
    return presets_below(folder);
}

std::optional<fs::path> project_presets_folder_for(std::string_view project_path) {
    const std::string trimmed = strip_verbatim_prefix(fs::path(std::string(trim_white(project_path))));
    // Without this check a blank project path would give the relative folder assets/presets.
    if (trimmed.empty()) return std::nullopt;
    return presets_below(fs::path(trimmed));
}

fs::path instrument_presets_folder(const fs::path& presets_folder, std::string_view instrument_path) {
    return presets_folder / sanitize_file_name(instrument_display_name(instrument_path));
}

Result<fs::path> named_preset_path(const fs::path& presets_folder, std::string_view instrument_path,
                                   std::string_view preset_name) {
    if (is_blank(preset_name)) return fail("Preset name required");
    // The suffix joins after sanitizing, so "Pad" ends in "Pad.velmopreset.json"; names that
    // sanitize alike share one file.
    return instrument_presets_folder(presets_folder, instrument_path) /
           (sanitize_file_name(preset_name) + std::string(kPresetFileSuffix));
}

}  // namespace velmora
