// Rename Project: the shown name changes; the folder keeps its name, and the
// next save writes the new name into the project file.

#include "app/core/text.h"
#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::begin_project_rename() {
    rename_project_text = project.name;
    show_rename_project = true;
}

void DawApp::apply_project_rename() {
    show_rename_project = false;
    const std::string_view name = trim_white(rename_project_text);
    if (name.empty()) return;
    edit_project(EngineSyncScope::none(), [&](ProjectState& edited) {
        edited.name = std::string(name);
        return true;
    });
    status_text = "Project renamed";
}

}  // namespace velmora
