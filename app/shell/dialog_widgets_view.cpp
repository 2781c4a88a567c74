/*
 * Small drawing helpers that give dialogs a common icon size and heading scale.
 */
#include "app/shell/dialog_widgets_view.h"

#include <imgui.h>

#include <optional>

#include "app/arranger/arranger_menus_view.h"

namespace velmora {

namespace {

constexpr float kDialogIconSize = 12.0f;
constexpr float kHeadingScale = 1.25f;

}  // namespace

bool dialog_icon_button(DawApp& app, std::string_view icon, std::string_view caption) {
    return draw_icon_text_button(app, caption, icon, caption, ImGui::GetColorU32(ImGuiCol_Text), kDialogIconSize, 0.0f,
                                 0.0f, std::nullopt);
}

void dialog_heading(std::string_view text) {
    ImGui::SetWindowFontScale(kHeadingScale);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    // The scale goes back to 1.0, not to its previous value, so a window using another scale must
    // set it again after a heading.
    ImGui::SetWindowFontScale(1.0f);
}

}  // namespace velmora
