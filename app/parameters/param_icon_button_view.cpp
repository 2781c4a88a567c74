/*
 * Draws an ordinary toolkit button sized to the icon plus the style's frame padding, then paints
 * the icon's texture over it, so the click comes from the button and the button still works when
 * no texture is found.
 */
#include "app/parameters/param_icon_button_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/shell/theme_commands.h"

namespace velmora {

namespace {

constexpr float kIconSize = 12.0f;

}  // namespace

bool param_icon_button(DawApp& app, const char* id, std::string_view icon, const char* hover_text) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 size(kIconSize + style.FramePadding.x * 2.0f, kIconSize + style.FramePadding.y * 2.0f);
    const bool clicked = ImGui::Button(id, size);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover_text);
    const ImVec2 min = ImGui::GetItemRectMin();
    // The texture is requested in framebuffer pixels to stay sharp: at a display scale of 1.5, 12
    // becomes 18. The lower limit of 1 covers a scale of zero.
    const int pixels = std::max(1, static_cast<int>(std::ceil(kIconSize * ImGui::GetIO().DisplayFramebufferScale.x)));
    if (const std::optional<TextureId> texture = icon_texture(app, icon, pixels)) {
        const ImVec2 at(min.x + style.FramePadding.x, min.y + style.FramePadding.y);
        ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(*texture), at,
                                             ImVec2(at.x + kIconSize, at.y + kIconSize), ImVec2(0, 0), ImVec2(1, 1),
                                             ImGui::GetColorU32(ImGuiCol_Text));
    }
    return clicked;
}

}  // namespace velmora
