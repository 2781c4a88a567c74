// Writing an instrument's General MIDI presets into the preset folders and
// giving a track the preset of a program.

#include <filesystem>
#include <system_error>
#include <vector>

#include "app/core/file_io.h"
#include "app/live/instrument_params.h"
#include "app/model/json_codec.h"
#include "app/model/plugin_path_kinds.h"
#include "app/quillsynth/gm_presets.h"
#include "app/shell/daw_app.h"
#include "app/quillsynth/gm_preset_commands.h"
#include "app/quillsynth/preset_commands.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

bool file_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

Result<void> generate_gm_presets(DawApp& app, std::string_view instrument_path, std::uint8_t program) {
    if (plugin_format_of_path(instrument_path) == PluginFormat::Native) {
        return fail("Native plugins do not support GM presets");
    }
    // The listing may settle which plug-in of a CLAP file is meant; that
    // choice belongs to no track, so a scratch track takes it.
    Track scratch;
    Result<std::vector<PluginParamInfo>> params = list_instrument_params(
        scratch, instrument_path, static_cast<double>(app.settings.sample_rate), app.settings.buffer_size);
    if (!params) return fail(params.error());
    if (params->empty()) return fail("Preset generation failed: no parameters");

    std::vector<fs::path> folders{global_presets_folder(app)};
    if (std::optional<fs::path> project_folder = project_presets_folder(app)) folders.push_back(*project_folder);
    for (const fs::path& folder : folders) {
        const fs::path wanted = gm_preset_path(folder, instrument_path, program);
        if (file_exists(wanted)) continue;
        std::error_code error;
        fs::create_directories(wanted.parent_path(), error);
        if (error) return fail(error.message());
    }
    // A preset file that exists may be the user's own edit: never replaced.
    for (const fs::path& folder : folders) {
        for (int q = 0; q < kGmProgramCount; ++q) {
            const auto gm_program = static_cast<std::uint8_t>(q);
            const fs::path file = gm_preset_path(folder, instrument_path, gm_program);
            if (file_exists(file)) continue;
            const std::string text = json::to_json(build_gm_preset(instrument_path, *params, gm_program));
            if (Result<void> written = write_file_atomically(file, text); !written) return written;
        }
    }
    return {};
}

Result<void> apply_gm_preset(DawApp& app, std::size_t track_index, std::uint8_t program) {
    if (track_index >= app.project.tracks.size() || !app.project.tracks[track_index].instrument_path) {
        return fail("No instrument loaded");
    }
    const std::string instrument = *app.project.tracks[track_index].instrument_path;
    // The project's own preset wins over the global one.
    const auto existing_preset = [&]() -> std::optional<fs::path> {
        if (std::optional<fs::path> project_folder = project_presets_folder(app)) {
            fs::path file = gm_preset_path(*project_folder, instrument, program);
            if (file_exists(file)) return file;
        }
        fs::path file = gm_preset_path(global_presets_folder(app), instrument, program);
        if (file_exists(file)) return file;
        return std::nullopt;
    };
    if (std::optional<fs::path> file = existing_preset()) return load_preset_file(app, track_index, *file);
    if (Result<void> generated = generate_gm_presets(app, instrument, program); !generated) return generated;
    if (std::optional<fs::path> file = existing_preset()) return load_preset_file(app, track_index, *file);
    return fail("Preset file not found");
}

}  // namespace velmora
