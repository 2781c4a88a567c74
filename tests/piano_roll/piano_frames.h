#pragma once
// Whole frames of the Piano Roll view drawn with a headless toolkit context
// (no window, no GL), with the pointer and keys a test sets.

#include <imgui.h>

#include <functional>

#include "app/piano_roll/piano_side_panels_view.h"
#include "arranger/clip_commands_fixture.h"
#include "support/drawn_labels.h"
#include "support/headless_imgui.h"

namespace velmora::testing {

class PianoFrames : public ClipCommandsTest {
protected:
    HeadlessImGui imgui{ImVec2(1200.0f, 800.0f)};
    bool show_parameters = false;
    // What a frame draws inside the window; the host when empty.
    std::function<void()> draw;

    // One frame of the host filling the display.
    void frame(const std::function<void(ImGuiIO&)>& input = {}) {
        ImGuiIO& io = ImGui::GetIO();
        if (input) input(io);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        if (draw) {
            draw();
        } else {
            draw_piano_side_panels(app, show_parameters, !show_parameters);
        }
        ImGui::End();
        ImGui::Render();
    }

    void pointer(ImVec2 position, bool down) {
        frame([&](ImGuiIO& io) {
            io.MousePos = position;
            io.MouseDown[0] = down;
        });
    }

    // A press and a release at the place, with a frame there first so the
    // toolkit sees the pointer arrive.
    void click(ImVec2 position) {
        pointer(position, false);
        pointer(position, true);
        pointer(position, false);
    }

    // Clicks the text the last frame drew; false when it drew none.
    bool click_label(const std::string& text) {
        const std::optional<DrawnText> found = find_drawn_label(text);
        if (!found) return false;
        click(found->centre());
        return true;
    }
};

}  // namespace velmora::testing
