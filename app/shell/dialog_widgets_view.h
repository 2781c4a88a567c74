#pragma once
// Widgets the dialog windows share.

#include <string_view>

namespace velmora {

struct DawApp;

// A button with the built-in icon at 12 by 12 before its caption, in the
// text colour. True when clicked.
bool dialog_icon_button(DawApp& app, std::string_view icon, std::string_view caption);

// A section title, larger than the text under it; drawn as text.
void dialog_heading(std::string_view text);

}  // namespace velmora
