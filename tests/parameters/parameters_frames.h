#pragma once
// Whole frames of the Parameters view, drawn by its host with a headless
// toolkit context, and its buttons pressed by their ids.

#include <imgui.h>

#include <string>
#include <vector>

#include "piano_roll/piano_frames.h"
#include "support/imgui_items.h"

namespace velmora::testing {

class ParametersFrames : public PianoFrames {
protected:
    ParametersFrames() { show_parameters = true; }

    static ImGuiWindow* column() { return find_window("central", "parameters_column"); }
    static ImGuiWindow* param_list() {
        ImGuiWindow* parent = column();
        return parent ? find_window(parent->Name, "instrument_params_scroll") : nullptr;
    }

    // Presses the item as a keyboard user would; it acts in this frame.
    void press(ImGuiID id) {
        ASSERT_NE(id, 0u);
        ImGui::ActivateItem(id);
        frame();
    }
    void press_in_column(const char* id) { press(item_id(column(), {std::string_view(id)})); }
    void press_in_list(const std::vector<IdPart>& path) { press(item_id(param_list(), path)); }

    // Chooses the program's entry of the "Preset" combo.
    void choose_program(int program, const std::string& label) {
        press_in_list({std::string_view("Preset")});
        frame();  // laid out, so it knows how far it scrolls
        ImGuiWindow* list = open_combo_list();
        ASSERT_NE(list, nullptr) << "the list did not open";
        // Scrolled so that the entry is drawn: a clipped item cannot be pressed.
        ImGui::SetScrollY(list, list->ScrollMax.y * static_cast<float>(program) / 127.0f);
        frame();
        press(item_id(open_combo_list(), {program, std::string_view(label)}));
    }
};

}  // namespace velmora::testing
