#pragma once
// Writing the open project into a project folder.

#include "app/shell/daw_app.h"

namespace velmora {

Result<void> save_project_to_folder(DawApp& app, std::string_view folder);

std::optional<std::string> project_name_from_folder(const DawApp& app);

// The project as a save writes it.
ProjectState project_state_for_save(DawApp& app);

}  // namespace velmora
