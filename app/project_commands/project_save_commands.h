#pragma once
// Save Project, Save Project As and Save New Version, and the folders they
// use when the user has not chosen one.

#include "app/shell/daw_app.h"

namespace velmora {

Result<void> save_project(DawApp& app);

Result<void> save_project_command(DawApp& app);

Result<void> save_project_as(DawApp& app);

Result<void> save_new_version(DawApp& app);

std::optional<std::filesystem::path> default_project_folder(const DawApp& app);

std::optional<std::filesystem::path> dialog_start_folder(const DawApp& app);

}  // namespace velmora
