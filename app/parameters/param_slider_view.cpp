#include "app/parameters/param_slider_view.h"

#include <imgui.h>

#include "app/parameters/accent_shades.h"

namespace velmora {

namespace {

constexpr Rgba8 kResting = opaque(200, 200, 200);
constexpr Rgba8 kHovered = opaque(230, 230, 230);
constexpr Rgba8 kDragged = opaque(240, 240, 240);

}  // namespace

SliderResponse param_slider(const char* id, float& value, float min, float max, std::optional<Rgba8> accent) {
    int pushed = 0;
    if (accent) {
        // Rail and handle fill by state from the accent; the handle's
        // outline in greys.
        const SliderShades shades = slider_shades(*accent);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, to_im_color(shades.resting));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, to_im_color(shades.hovered));
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, to_im_color(shades.dragged));
        ImGui::PushStyleColor(ImGuiCol_SliderGrab, to_im_color(kResting));
        ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, to_im_color(kDragged));
        ImGui::PushStyleColor(ImGuiCol_Border, to_im_color(kHovered));
        pushed = 6;
    }
    // The toolkit keeps the value inside the range while dragging.
    const bool changed = ImGui::SliderFloat(id, &value, min, max, "", ImGuiSliderFlags_AlwaysClamp);
    const bool active = ImGui::IsItemActive();
    if (pushed) ImGui::PopStyleColor(pushed);
    return {changed, active};
}

}  // namespace velmora
