// The Project Info window and the info side panel.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/model/key_names.h"
#include "app/shell/daw_app.h"
#include "app/shell/dialog_widgets_view.h"
#include "app/shell/info_texts.h"
#include "app/shell/modal_windows_view.h"
#include "app/shell/project_info_panel_view.h"
#include "app/transport/playback_start_commands.h"

namespace velmora {

namespace {

// Stored keys run from 0 to 11; having no key is the empty optional, not a thirteenth number.
constexpr std::uint8_t kKeyCount = 12;
// Room for the longest name ("10B / C#m" when both forms are shown).
constexpr float kKeyComboWidth = 140.0f;

// The text goes in unformatted, so a "%" in a project name is shown as it stands instead of being
// read as a printf directive.
void text_line(const std::string& text) { ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size()); }

std::string sample_rate_line(const DawApp& app) {
    // The rate the engine really runs at, not a fixed figure.
    return "Sample Rate: " + sample_rate_khz_text(engine_sample_rate(app));
}

// The "Key" row; a choice or a toggle is returned once, for after drawing.
std::optional<ProjectKeyChoice> draw_key_row(const DawApp& app) {
    const std::optional<std::uint8_t> key = app.project.project_key;
    const bool minor = app.project.project_key_minor;
    // Both halves start from the stored values, so an edit to one returns the other unchanged:
    // with key 9 and minor off, ticking the box yields {9, true}.
    std::optional<std::uint8_t> chosen_key = key;
    bool chosen_minor = minor;
    bool changed = false;

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Key");
    ImGui::SameLine();
    const std::string shown = format_clip_key(app.settings, key, minor);
    ImGui::SetNextItemWidth(kKeyComboWidth);
    if (ImGui::BeginCombo("##project_key", shown.c_str())) {
        // Unknown empties the key but leaves chosen_minor alone, so the stored minor flag goes
        // back with the choice.
        if (ImGui::Selectable("Unknown", !key.has_value())) {
            chosen_key.reset();
            changed = true;
        }
        for (std::uint8_t index = 0; index < kKeyCount; ++index) {
            const std::string name = format_key_name(app.settings.key_display_format, index, minor);
            // The index is the entry's id, which keeps its identity apart from the name, as that
            // changes with the display format and the minor flag.
            ImGui::PushID(index);
            // An empty optional equals no index, so none of these entries is marked while the key
            // is unknown.
            if (ImGui::Selectable(name.c_str(), key == index)) {
                chosen_key = index;
                changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // The test reads the stored key, not chosen_key: after a first key is picked, the box becomes
    // usable once the caller has stored the choice.
    ImGui::BeginDisabled(!key.has_value());
    if (ImGui::Checkbox("Minor", &chosen_minor)) changed = true;
    ImGui::EndDisabled();

    if (!changed) return std::nullopt;
    return ProjectKeyChoice{chosen_key, chosen_minor};
}

}  // namespace

std::optional<ProjectKeyChoice> draw_project_info_window(const DawApp& app, InfoWindowsState& windows) {
    if (!windows.show_project_info) return std::nullopt;
    bool open = true;
    std::optional<ProjectKeyChoice> choice;
    if (ImGui::Begin("Project Info", &open, ImGuiWindowFlags_AlwaysAutoResize)) {
        text_line("Project: " + app.project.name);
        choice = draw_key_row(app);
        text_line("Tempo: " + shortest_decimal_text(app.project.tempo_bpm) + " BPM");
        ImGui::TextUnformatted("Time Signature: 4/4");
        text_line(sample_rate_line(app));
    }
    // ImGui needs End after each Begin, even when Begin returns false for a collapsed window, so
    // this stays outside the block.
    ImGui::End();
    // ImGui clears `open` when the close button is clicked. A key choice from the same frame is
    // still returned.
    if (!open) windows.show_project_info = false;
    return choice;
}

std::optional<std::size_t> draw_project_info_panel(const DawApp& app) {
    dialog_heading("Project Info");
    ImGui::Separator();
    text_line("Name: " + app.project.name);
    text_line(sample_rate_line(app));
    text_line("Tracks: " + std::to_string(app.project.tracks.size()));
    ImGui::Separator();
    dialog_heading("Track List");

    std::optional<std::size_t> clicked;
    // Rows are numbered from 1 on screen while the returned index counts from 0: a click on the
    // row "3  Bass" returns 2.
    for (std::size_t t = 0; t < app.project.tracks.size(); ++t) {
        // The name is shown as text; the id is the index, so equal names or
        // "##" in a name cannot merge or hide rows.
        const std::string row = std::to_string(t + 1) + "  " + app.project.tracks[t].name;
        ImGui::PushID(static_cast<int>(t));
        // Read before the Selectable moves the cursor on, so that the name can be painted over the
        // row's own start.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        if (ImGui::Selectable("##track_row", app.selected_track == t)) clicked = t;
        const ImVec2 text_at(at.x, at.y);
        // Painted after the Selectable so that the text lies above its highlight.
        ImGui::GetWindowDrawList()->AddText(text_at, ImGui::GetColorU32(ImGuiCol_Text), row.c_str(),
                                            row.c_str() + row.size());
        ImGui::PopID();
    }
    return clicked;
}

}  // namespace velmora
