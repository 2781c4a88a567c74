// The plug-in picker's window: a search field and the scanned plug-ins
// grouped by where they were found.

#include "app/shell/plugin_picker_view.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "app/arranger/arranger_menus_view.h"
#include "app/shell/daw_app.h"
#include "app/shell/text_choice_view.h"

namespace velmora {

namespace {

constexpr float kListMaxHeight = 320.0f;
constexpr float kListWidth = 420.0f;
constexpr float kButtonIconSize = 12.0f;

}  // namespace

// Only records the refresh and the clicked entry. The list is not replaced while it is drawn, so
// the indices in the groups stay valid to the end of the body.
PluginPickerChoice draw_plugin_picker_body(DawApp& app) {
    PluginPickerChoice choice;
    ImGui::TextUnformatted("Scanning plugins (VST3/CLAP + native)");
    ImGui::TextUnformatted("Search");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(240.0f);
    ImGui::InputText("##plugin_search", &app.plugin_picker.plugin_search);
    ImGui::SameLine();
    choice.refresh = draw_icon_text_button(app, "plugin_refresh", "refresh-cw.svg", "Refresh",
                                           ImGui::GetColorU32(ImGuiCol_Text), kButtonIconSize, 0.0f, 0.0f, std::nullopt);
    ImGui::Separator();

    // Without a target this is false, and instrument-only entries are left out.
    const bool instrument_mode =
        app.plugin_picker.picker_target && app.plugin_picker.picker_target->kind == PickerTarget::Kind::Instrument;
    const std::vector<PluginPickerGroup> groups =
        plugin_picker_groups(app.plugin_picker.plugin_list, app.plugin_picker.plugin_search, instrument_mode);
    // At most 320 points high; a shorter list takes only what it needs.
    const float line = ImGui::GetTextLineHeightWithSpacing();
    // The height is worked out before the child window begins. With a line of 20 and a spacing of
    // 4, groups of 3 and 1 entries need 40 + 60, then 6 + 4 + 40 + 20, so 170 in all, which is
    // below the limit. An empty result still counts one line for its message; a height of 0 would
    // make ImGui fill the remaining space.
    float content = groups.empty() ? line : 0.0f;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        content += (g > 0 ? 6.0f + ImGui::GetStyle().ItemSpacing.y : 0.0f) + line * 2.0f +
                   line * static_cast<float>(groups[g].entries.size());
    }
    ImGui::BeginChild("plugin_list", ImVec2(kListWidth, std::min(kListMaxHeight, content)), false);
    if (groups.empty()) ImGui::TextUnformatted("No plugins found.");
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // This gap and its item spacing are the 6 plus ItemSpacing.y counted above, so the two
        // must change together.
        if (g > 0) ImGui::Dummy(ImVec2(0.0f, 6.0f));
        draw_heading(plugin_source_name(groups[g].source));
        ImGui::Dummy(ImVec2(0.0f, 2.0f));
        for (const std::size_t index : groups[g].entries) {
            // Ids per index into the list: equal names stay separate entries.
            if (text_selectable(index, app.plugin_picker.plugin_list[index].name, false))
                choice.chosen = app.plugin_picker.plugin_list[index];
        }
    }
    // ImGui needs EndChild whatever BeginChild returned, which is why that result is not tested.
    ImGui::EndChild();
    return choice;
}

std::optional<PluginPickerChoice> show_plugin_picker_window(DawApp& app) {
    if (!app.plugin_picker.show_plugin_picker) return std::nullopt;
    PluginPickerChoice choice;
    if (ImGui::Begin("Plugin Picker", &app.plugin_picker.show_plugin_picker, ImGuiWindowFlags_AlwaysAutoResize)) {
        choice = draw_plugin_picker_body(app);
    }
    ImGui::End();
    // On the frame the close button is pressed, Begin clears the flag but a choice is still
    // returned, though it may be empty. That lets apply_plugin_picker_choice see the cleared flag
    // and drop the target; from the next frame on the result is none.
    return choice;
}

}  // namespace velmora
