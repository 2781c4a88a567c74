#pragma once
// Open Project through the folder picker, and opening a folder by its path
// (the recent list), which forgets folders that have vanished.

#include "app/shell/daw_app.h"

namespace velmora {

Result<void> open_project_dialog(DawApp& app);

Result<void> open_project_folder(DawApp& app, std::string_view folder);

}  // namespace velmora
