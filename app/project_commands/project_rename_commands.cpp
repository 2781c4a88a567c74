// Rename Project: the shown name changes; the folder keeps its name, and the
// next save writes the new name into the project file.

#include "app/core/text.h"
#include "app/shell/daw_app.h"
#include "app/project_commands/project_rename_commands.h"
#include "app/shell/edit_project.h"

namespace velmora {

void begin_project_rename(DawApp& app) {
    app.rename.rename_project_text = app.project.name;
    app.rename.show_rename_project = true;
}

void apply_project_rename(DawApp& app) {
    app.rename.show_rename_project = false;
    const std::string_view name = trim_white(app.rename.rename_project_text);
    if (name.empty()) return;
    edit_project(app, EngineChange::none(), [&](ProjectState& edited) {
        edited.name = std::string(name);
        return true;
    });
    app.status_text = "Project renamed";
}

}  // namespace velmora
