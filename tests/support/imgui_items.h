#pragma once
// Pressing toolkit items in a headless frame by their id, the way a
// keyboard user's activation presses them: the id is computed as the toolkit
// computes it from the window and the labels and indices pushed on the way
// (ImGui::ActivateItem then presses it in the next frame). A test names
// what the user sees, not where it happens to be drawn.
//
//     ImGuiID save = testing::item_id("Settings", {"Save Settings"});
//     ImGui::ActivateItem(save);  // pressed by the next frame

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::testing {

// A label (hashed as the toolkit hashes it) or an index pushed with PushID.
using IdPart = std::variant<std::string_view, int>;

inline ImGuiID id_below(ImGuiID seed, const std::vector<IdPart>& path) {
    ImGuiID id = seed;
    for (const IdPart& part : path) {
        if (const auto* label = std::get_if<std::string_view>(&part)) {
            id = ImHashStr(label->data(), label->size(), id);
        } else {
            const int n = std::get<int>(part);
            id = ImHashData(&n, sizeof(n), id);
        }
    }
    return id;
}

// The window of that name, or the child window drawn under `name` as
// "{name}/{child}_{id}" when `child` is given; null when not drawn.
inline ImGuiWindow* find_window(std::string_view name, std::string_view child = {}) {
    if (child.empty()) return ImGui::FindWindowByName(std::string(name).c_str());
    const std::string prefix = std::string(name) + "/" + std::string(child) + "_";
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::strncmp(window->Name, prefix.c_str(), prefix.size()) == 0) return window;
    }
    return nullptr;
}

inline ImGuiID item_id(ImGuiWindow* window, const std::vector<IdPart>& path) {
    return window == nullptr ? 0 : id_below(window->ID, path);
}

inline ImGuiID item_id(std::string_view window, const std::vector<IdPart>& path) {
    return item_id(find_window(window), path);
}

// The open drop-down list of a combo box (one level deep).
inline ImGuiWindow* open_combo_list() { return ImGui::FindWindowByName("##Combo_00"); }

}  // namespace velmora::testing
