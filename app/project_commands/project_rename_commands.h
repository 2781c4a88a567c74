#pragma once
// Rename Project: the shown name changes; the folder keeps its name, and the
// next save writes the new name into the project file.

#include "app/shell/daw_app.h"

namespace velmora {

void begin_project_rename(DawApp& app);

void apply_project_rename(DawApp& app);

}  // namespace velmora
