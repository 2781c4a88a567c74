#pragma once
// Drop-downs and list entries whose captions come from outside (device,
// port and plug-in names): a caption is painted as text, never parsed as a
// label or a format, and each entry's id is its index, so "%" or "##" in a
// name can neither crash, hide nor merge entries.

#include <cstddef>
#include <string_view>

namespace velmora {

// ImGui::BeginCombo with `label` as its id and visible label (beside the
// box), showing `shown` as the closed text. True while the list is open;
// then the caller draws the entries and calls ImGui::EndCombo.
bool begin_text_combo(const char* label, std::string_view shown);

// One selectable entry identified by its index, the caption painted on it.
// True when clicked.
bool text_selectable(std::size_t index, std::string_view caption, bool selected);

// A page's heading line.
void draw_heading(std::string_view text);

}  // namespace velmora
