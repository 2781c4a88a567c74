#include "app/shell/text_choice_view.h"

#include <imgui.h>

#include <algorithm>

namespace velmora {

namespace {

void paint_caption(ImDrawList* painter, ImVec2 at, ImVec2 clip_max, std::string_view caption) {
    painter->PushClipRect(at, clip_max, true);
    painter->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), caption.data(), caption.data() + caption.size());
    painter->PopClipRect();
}

}  // namespace

bool begin_text_combo(const char* label, std::string_view shown) {
    // The box's place is known before it is drawn; once open, drawing goes
    // to the list's window, so the caption is painted on this window's list
    // after the box.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = ImGui::CalcItemWidth();
    const ImVec2 caption_at(min.x + style.FramePadding.x, min.y + style.FramePadding.y);
    const ImVec2 clip_max(min.x + std::max(0.0f, width - ImGui::GetFrameHeight()), min.y + ImGui::GetFrameHeight());
    // Every entry shows at once: a short list needs no scrolling.
    const bool open = ImGui::BeginCombo(label, "", ImGuiComboFlags_HeightLargest);
    paint_caption(painter, caption_at, clip_max, shown);
    return open;
}

bool text_selectable(std::size_t index, std::string_view caption, bool selected) {
    const ImVec2 text = ImGui::CalcTextSize(caption.data(), caption.data() + caption.size());
    ImGui::PushID(static_cast<int>(index));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Selectable("##choice", selected, 0, ImVec2(std::max(text.x, 1.0f), 0.0f));
    ImGui::PopID();
    paint_caption(ImGui::GetWindowDrawList(), at, ImGui::GetItemRectMax(), caption);
    return clicked;
}

void draw_heading(std::string_view text) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace velmora
