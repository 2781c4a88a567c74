// Starting a new project from a template folder.

#include <filesystem>
#include <system_error>

#include "app/core/text.h"
#include "app/model/path_texts.h"
#include "app/project/project_folder.h"
#include "app/project/project_folder_read.h"
#include "app/project/project_repairs.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace fs = std::filesystem;

Result<void> DawApp::load_template(std::string_view template_path) {
    std::error_code error;
    fs::path folder(template_path);
    if (!fs::is_directory(folder, error)) {
        if (!folder.has_parent_path()) return fail("Template folder unavailable");
        folder = folder.parent_path();
    }
    if (!fs::exists(folder / kProjectFileName, error)) return fail("Template project.json missing");

    auto loaded = read_project_file(folder);
    if (!loaded) return fail(loaded.error());
    repair_project_links(*loaded);
    if (auto notes = load_project_notes(folder, loaded->tracks); !notes) return notes;

    // A template that fails to read leaves the open project playable.
    reset_project_runtime();
    install_project(std::move(*loaded));
    project_path.clear();
    sync_tracks_to_engine();
    selected_track = project.tracks.empty() ? std::nullopt : std::optional<std::size_t>(0);
    if (is_blank(project.name)) {
        if (auto name = folder_display_name(folder)) project.name = *name;
    }
    mark_clean();
    status_text = "Template loaded";
    return {};
}

}  // namespace velmora
