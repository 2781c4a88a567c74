#pragma once
// Starting a new project from a template folder.

#include "app/shell/daw_app.h"

namespace velmora {

Result<void> load_template(DawApp& app, std::string_view template_path);

}  // namespace velmora
