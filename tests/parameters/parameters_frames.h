#pragma once
// Whole frames of the Parameters view, drawn by its host with a headless
// toolkit context, and its buttons pressed by their ids.

#include <imgui.h>

#include <functional>
#include <string>

#include "app/piano_roll/piano_side_panels_view.h"
#include "app/shell/daw_app.h"
#include "support/drawn_labels.h"
#include "support/headless_imgui.h"
#include "support/imgui_items.h"

namespace velmora::testing {

class ParametersFrames {
public:
    HeadlessImGui imgui{ImVec2(1200.0f, 800.0f)};

    void frame(DawApp& app, const std::function<void(ImGuiIO&)>& input = {}) {
        ImGuiIO& io = ImGui::GetIO();
        if (input) input(io);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw_piano_side_panels(app, true, false);
        ImGui::End();
        ImGui::Render();
    }

    static ImGuiWindow* column() { return find_window("central", "parameters_column"); }
    static ImGuiWindow* param_list() {
        ImGuiWindow* parent = column();
        return parent ? find_window(parent->Name, "instrument_params_scroll") : nullptr;
    }

    // Presses the item as a keyboard user would; it acts in this frame.
    void press(DawApp& app, ImGuiID id) {
        ASSERT_NE(id, 0u);
        ImGui::ActivateItem(id);
        frame(app);
    }
    void press_in_column(DawApp& app, const char* id) { press(app, item_id(column(), {std::string_view(id)})); }
    void press_in_list(DawApp& app, const std::vector<IdPart>& path) { press(app, item_id(param_list(), path)); }

    // Chooses the program's entry of the open "Preset" combo.
    void choose_program(DawApp& app, int program, const std::string& label) {
        press_in_list(app, {std::string_view("Preset")});
        frame(app);  // laid out, so it knows how far it scrolls
        ImGuiWindow* list = open_combo_list();
        ASSERT_NE(list, nullptr) << "the list did not open";
        // Scrolled so that the entry is drawn: a clipped item cannot be pressed.
        ImGui::SetScrollY(list, list->ScrollMax.y * static_cast<float>(program) / 127.0f);
        frame(app);
        press(app, item_id(open_combo_list(), {program, std::string_view(label)}));
    }
};

}  // namespace velmora::testing
