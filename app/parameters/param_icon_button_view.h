#pragma once
// The small icon buttons of the parameter panels.

#include <string_view>

#include "app/shell/daw_app.h"

namespace velmora {

// A button with the built-in icon at 12 x 12 and `hover_text` as its hover
// text; `id` is its toolkit id. True when clicked.
bool param_icon_button(DawApp& app, const char* id, std::string_view icon, const char* hover_text);

}  // namespace velmora
