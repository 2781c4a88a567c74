// Starting a new project from a template folder.

#include <filesystem>
#include <system_error>

#include "app/core/text.h"
#include "app/model/path_texts.h"
#include "app/project/project_folder.h"
#include "app/project/project_folder_read.h"
#include "app/project/project_repairs.h"
#include "app/shell/daw_app.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/project_commands/template_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {

namespace fs = std::filesystem;

Result<void> load_template(DawApp& app, std::string_view template_path) {
    std::error_code error;
    fs::path folder(template_path);
    // A path that is no directory is taken as a file inside the template: "/t/Beat/project.json"
    // leads to the folder "/t/Beat".
    if (!fs::is_directory(folder, error)) {
        if (!folder.has_parent_path()) return fail("Template folder unavailable");
        folder = folder.parent_path();
    }
    if (!fs::exists(folder / kProjectFileName, error)) return fail("Template project.json missing");

    // Reading, link repair and notes all work on this local copy, so each failure can return
    // before the application's state is touched.
    auto loaded = read_project_file(folder);
    if (!loaded) return fail(loaded.error());
    repair_project_links(*loaded);
    if (auto notes = load_project_notes(folder, loaded->tracks); !notes) return notes;

    // A template that fails to read leaves the open project playable.
    reset_project_runtime(app);
    // The teardown has to come first, since it commits a running recording into the project that
    // is being replaced here.
    install_project(app, std::move(*loaded));
    // Without a path the next Save picks a free default folder instead of writing over the
    // template.
    app.project_path.clear();
    sync_tracks_to_engine(app);
    app.selected_track = app.project.tracks.empty() ? std::nullopt : std::optional<std::size_t>(0);
    if (is_blank(app.project.name)) {
        if (auto name = folder_display_name(folder)) app.project.name = *name;
    }
    // Comes after the name is filled in, so that step does not leave the new project counted as
    // changed.
    mark_clean(app);
    app.status_text = "Template loaded";
    return {};
}

}  // namespace velmora
