/*
 * Draws the tools panel from top to bottom. Tool, note length, snap, lane and controller choices
 * are written straight into the piano roll state as they are clicked, while a changed clip name is
 * only returned as a request. The two grid menus share one combo, and captions come from the
 * choice tables, so a new table entry shows up in its menu.
 */
#include "app/piano_roll/piano_tools_panel_view.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <spdlog/fmt/fmt.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/arranger/arranger_menus_view.h"
#include "app/piano_roll/piano_tool_choices.h"

namespace velmora {

namespace {

constexpr float kToolIconSize = 14.0f;
constexpr float kToolButtonWidth = 86.0f;
constexpr float kToolButtonHeight = 22.0f;
constexpr ImU32 kToolTint = IM_COL32(220, 220, 220, 255);
constexpr ImU32 kChosenToolFill = IM_COL32(46, 94, 130, 220);
constexpr ImU32 kOtherToolFill = IM_COL32(18, 20, 24, 220);

// A string_view need not end in a zero, so the end is passed as well. The unformatted call also
// prints a percent sign as it stands.
void text(std::string_view line) { ImGui::TextUnformatted(line.data(), line.data() + line.size()); }

void space(float pixels) { ImGui::Dummy(ImVec2(0.0f, pixels)); }

void row_label(const char* label) {
    // Lowers the text to the baseline of the framed field that follows on the same line.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
}

// A combo of GRID_CHOICES bound to `beats`.
void grid_choice_combo(const char* label, const char* id, float& beats) {
    row_label(label);
    const std::string current(grid_choice_label(beats));
    // EndCombo may be called only when BeginCombo returned true, hence the early return.
    if (!ImGui::BeginCombo(id, current.c_str())) return;
    for (const GridChoice& choice : GRID_CHOICES) {
        const std::string caption(choice.label);
        // The mark compares captions, not numbers. A value outside the table shows "1/4" as
        // chosen, yet beats changes only when an entry is clicked.
        if (ImGui::Selectable(caption.c_str(), caption == current)) beats = choice.beats;
    }
    ImGui::EndCombo();
}

// The Name row of the clip; what the field did this frame.
ClipNameEdit clip_name_row(const Clip& clip) {
    row_label("Name");
    ClipNameEdit edit;
    edit.clip_id = clip.id;
    // The field edits a copy, so the clip keeps its old name until the request is carried out.
    std::string name = clip.name;
    ImGui::SetNextItemWidth(-1.0f);
    const bool changed = ImGui::InputText("##clip_name", &name);
    // Both queries are about the last item drawn, so they must come right after the field.
    edit.started = ImGui::IsItemActivated();
    edit.finished = ImGui::IsItemDeactivated();
    if (changed) edit.text = std::move(name);
    return edit;
}

}  // namespace

void draw_piano_tools(DawApp& app) {
    PianoTool& current = app.piano_roll.piano_tool;
    // Runs parallel to kPianoTools: the pen belongs to Draw and the pointer to Select. A tool
    // added there needs an icon at the same index here.
    static constexpr std::string_view kIcons[] = {"pen-tool.svg", "mouse-pointer.svg"};
    for (std::size_t i = 0; i < kPianoTools.size(); ++i) {
        const PianoTool tool = kPianoTools[i];
        if (i > 0) ImGui::SameLine();
        const std::string_view caption = piano_tool_label(tool);
        if (draw_icon_text_button(app, caption, kIcons[i], caption, kToolTint, kToolIconSize, kToolButtonWidth,
                                  kToolButtonHeight, current == tool ? kChosenToolFill : kOtherToolFill)) {
            current = tool;
        }
    }
}

void draw_note_length_menu(DawApp& app) {
    grid_choice_combo("Note:", "##piano_note_len", app.piano_roll.piano_note_length);
}

void draw_piano_snap_menu(DawApp& app) { grid_choice_combo("Snap:", "##piano_snap", app.piano_roll.piano_grid); }

void draw_lane_mode_menu(DawApp& app) {
    row_label("Lane:");
    PianoLaneMode& mode = app.piano_roll.piano_lane_mode;
    const std::string current(piano_lane_mode_label(mode));
    if (!ImGui::BeginCombo("##piano_lane_mode", current.c_str())) return;
    for (const PianoLaneMode choice : kPianoLaneModes) {
        const std::string caption(piano_lane_mode_label(choice));
        if (ImGui::Selectable(caption.c_str(), choice == mode)) mode = choice;
    }
    ImGui::EndCombo();
}

PianoToolsRequests draw_piano_tools_panel(DawApp& app, std::optional<ClipLocation> location) {
    PianoToolsRequests requests;
    const Clip* clip = clip_at_location(app.project.tracks, location);
    const bool audio = clip != nullptr && !clip->is_midi;

    text(audio ? "Audio Clip" : "Piano Roll");
    ImGui::Separator();
    text(app.selected_clip ? fmt::format("Clip {}", *app.selected_clip) : std::string("No clip selected"));
    if (clip) {
        space(4.0f);
        // Set for MIDI and audio clips alike. The early return for audio still hands this edit
        // back and leaves out only the note tools.
        requests.name_edit = clip_name_row(*clip);
    }
    if (audio) return requests;

    space(6.0f);
    text("Tools:");
    draw_piano_tools(app);

    space(6.0f);
    draw_note_length_menu(app);
    draw_piano_snap_menu(app);

    space(6.0f);
    draw_lane_mode_menu(app);
    if (app.piano_roll.piano_lane_mode == PianoLaneMode::MidiCc) {
        row_label("CC");
        constexpr std::uint8_t kLowest = 0;
        constexpr std::uint8_t kHighest = 127;
        // Controller numbers run from 0 to 127, less than the byte can hold. AlwaysClamp applies
        // the limits to a typed number too, not only to dragging.
        ImGui::DragScalar("##piano_cc", ImGuiDataType_U8, &app.piano_roll.piano_cc_number, 1.0f, &kLowest,
                          &kHighest, "%u", ImGuiSliderFlags_AlwaysClamp);
    }
    return requests;
}

}  // namespace velmora
