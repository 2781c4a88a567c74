#pragma once
// Opening a project folder: read, repair, and only then replace the open
// project, so a load that fails leaves the open project as it was.

#include "app/shell/daw_app.h"

namespace velmora {

Result<void> load_project_folder(DawApp& app, std::string_view folder);

// Spreads a loaded project into the application (name, metadata, key,
// tempo, tracks, routes, launch settings, quantisation, master settings)
// and clears the undo history, which would bring the old tracks back.
void install_project(DawApp& app, ProjectState loaded);

}  // namespace velmora
