// The three rows of controls above the arranger's timeline: the clip label
// toggle, the Grid Snap choice and the tool buttons.

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/arranger/arranger_menus_view.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

// So small that near() is all but an exact comparison. That is enough, because the combo stores
// the plain values 0, -1, 1 and 4.
constexpr float kSnapTolerance = 1.1920929e-7f;
constexpr float kToolIconSize = 14.0f;
constexpr float kToolButtonWidth = 110.0f;
constexpr float kToolButtonHeight = 22.0f;
constexpr ImU32 kToolIconTint = IM_COL32(220, 220, 220, 255);
// Premultiplied fills of the chosen and the other tools.
constexpr ImU32 kChosenToolFill = IM_COL32(46, 94, 130, 220);
constexpr ImU32 kOtherToolFill = IM_COL32(18, 20, 24, 220);

constexpr const char* kAutoPerformanceHint =
    "Analyze the arrangement, slice it into performance sections, and enable loop pads for repetitive material.";

bool near(float value, float target) { return std::fabs(value - target) <= kSnapTolerance; }

// Any negative value reads as Cell, and whatever matches nothing else falls through to Beat. A
// snap of 2 would show Beat here while no entry in the open list is marked.
const char* snap_caption(float snap) {
    if (snap < 0.0f) return "Cell";
    if (near(snap, 0.0f)) return "None";
    if (near(snap, 4.0f)) return "Bar";
    return "Beat";
}

// The position is read first because Dummy moves the cursor on. Dummy reserves the space in the
// row; the line itself goes straight to the draw list and takes up none.
void vertical_separator() {
    const float height = ImGui::GetFrameHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(1.0f, height));
    ImGui::GetWindowDrawList()->AddLine(at, ImVec2(at.x, at.y + height), ImGui::GetColorU32(ImGuiCol_Separator));
}

}  // namespace

void draw_clip_label_toggle(DawApp& app) {
    const char* caption = "Hide clip labels";
    const ImGuiStyle& style = ImGui::GetStyle();
    // A checkbox is a square of the frame's height, the inner spacing and then its label, so the
    // width can be known before it is drawn.
    const float width = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(caption).x;
    // Right to left: the box sits at the row's right end.
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    // Never moves left of the current cursor, so a narrow row does not overlap what precedes it.
    // With the cursor at 300, the right end at 400 and a width of 150, the box wants 250 and stays
    // at 300.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - width));
    // The setting stores "show" and the box says "hide", so the value is inverted on the way in
    // and again on the way out.
    bool hide = !app.settings.show_clip_labels;
    if (ImGui::Checkbox(caption, &hide)) app.settings.show_clip_labels = !hide;
}

void draw_arranger_snap_combo(DawApp& app) {
    float& snap = app.arranger_view.arranger_snap;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Grid Snap");
    ImGui::SameLine();
    // EndCombo may be called only after BeginCombo returned true, hence the early return.
    if (!ImGui::BeginCombo("##arranger_grid_snap", snap_caption(snap))) return;
    struct Choice {
        const char* caption;
        float value;
        bool selected;
    };
    // The marks are worked out before the loop, so a pick halfway through does not mark two
    // entries in the same frame.
    const Choice choices[] = {
        {"None", 0.0f, near(snap, 0.0f)},
        {"Cell", -1.0f, snap < 0.0f},
        {"Beat", 1.0f, near(snap, 1.0f)},
        {"Bar", 4.0f, near(snap, 4.0f)},
    };
    for (const Choice& choice : choices) {
        if (ImGui::Selectable(choice.caption, choice.selected)) snap = choice.value;
    }
    ImGui::EndCombo();
}

void draw_tool_button(DawApp& app, ArrangerTool tool, std::string_view icon) {
    ArrangerTool& chosen = app.arranger_view.arranger_tool;
    const std::string_view caption = arranger_tool_label(tool);
    // The fill is chosen before the click is known, so a newly picked tool lights up from the next
    // frame.
    if (draw_icon_text_button(app, caption, icon, caption, kToolIconTint, kToolIconSize, kToolButtonWidth,
                              kToolButtonHeight, chosen == tool ? kChosenToolFill : kOtherToolFill)) {
        chosen = tool;
    }
}

// True in the frame Auto Performance is pressed; the analysis itself is left to the caller.
bool draw_arranger_tools(DawApp& app) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Tools");
    struct Tool {
        ArrangerTool tool;
        const char* icon;
    };
    static constexpr Tool kTools[] = {
        {ArrangerTool::DrawMidi, "arranger-write.svg"},
        {ArrangerTool::SelectBox, "arranger-box-select.svg"},
        {ArrangerTool::Move, "arranger-move.svg"},
        {ArrangerTool::Slice, "scissors.svg"},
    };
    for (const Tool& tool : kTools) {
        ImGui::SameLine();
        draw_tool_button(app, tool.tool, tool.icon);
    }
    ImGui::SameLine();
    vertical_separator();
    ImGui::SameLine();
    const bool auto_performance = ImGui::Button("Auto Performance");
    // IsItemHovered asks about the last item drawn, so this has to follow the button directly.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kAutoPerformanceHint);
    return auto_performance;
}

}  // namespace velmora
