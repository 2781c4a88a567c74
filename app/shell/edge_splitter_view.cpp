/*
 * Lays an invisible button over a strip at the panel's edge, turns mouse movement into a width
 * change while it is held, and draws a line to show its state.
 */
#include "app/shell/edge_splitter_view.h"

#include <imgui.h>

namespace velmora {

void edge_splitter(const CanvasRect& panel, bool right_edge, float& width) {
    const ImVec2 content_start = ImGui::GetCursorScreenPos();
    // For a panel from x 100 to 400, the grip starts at 394 on the right edge or 100 on the left.
    const float x = right_edge ? panel.x1 - kSplitterWidth : panel.x0;
    ImGui::PushClipRect(ImVec2(panel.x0, panel.y0), ImVec2(panel.x1, panel.y1), false);
    ImGui::SetCursorScreenPos(ImVec2(x, panel.y0));
    ImGui::InvisibleButton("##splitter", ImVec2(kSplitterWidth, panel.height()));
    const bool active = ImGui::IsItemActive();
    if (active || ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    // Dragging a left edge 5 pixels left gives a delta of -5, so the sign is flipped to widen the
    // panel. No limits are applied here.
    if (active) width += right_edge ? ImGui::GetIO().MouseDelta.x : -ImGui::GetIO().MouseDelta.x;
    const ImU32 colour = ImGui::GetColorU32(active                   ? ImGuiCol_SeparatorActive
                                            : ImGui::IsItemHovered() ? ImGuiCol_SeparatorHovered
                                                                     : ImGuiCol_Separator);
    const float line_x = right_edge ? panel.x1 - 1.0f : panel.x0;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(line_x, panel.y0), ImVec2(line_x, panel.y1), colour);
    ImGui::PopClipRect();
    ImGui::SetCursorScreenPos(content_start);
}

}  // namespace velmora
