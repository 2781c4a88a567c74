/*
 * Matches a letter by layout name among the keys A to Z that are pressed or held, so on a French
 * layout "a" is found at the key GLFW calls Q.
 */
#include "app/shell/letter_keys_view.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <string_view>

namespace velmora {

namespace {

bool letter_key(const char* letter, bool pressed_now) {
    for (int key = GLFW_KEY_A; key <= GLFW_KEY_Z; ++key) {
        // The false turns key repeat off, so a held key counts as pressed once.
        if (pressed_now ? !ImGui::IsKeyPressed(key, false) : !ImGui::IsKeyDown(key)) continue;
        const char* name = glfwGetKeyName(key, 0);
        // Without a window system (headless frames) the key's own letter.
        const char fallback[2] = {static_cast<char>('a' + (key - GLFW_KEY_A)), '\0'};
        if (std::string_view(name != nullptr ? name : fallback) == letter) return true;
    }
    return false;
}

}  // namespace

bool letter_key_pressed(const char* letter) { return letter_key(letter, true); }
bool letter_key_down(const char* letter) { return letter_key(letter, false); }

}  // namespace velmora
