/*
 * Samples the keyboard into one ShortcutKeys and runs the shortcuts on that copy. The toolkit is
 * read only here, so the handlers work on plain values. The reading must happen inside an ImGui
 * frame, because key presses are reported per frame.
 */
#include "app/shell/shortcuts_view.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "app/shell/daw_app.h"
#include "app/shell/letter_keys_view.h"
#include "app/shell/window_command_guard.h"
#include "app/shell/shortcut_commands.h"

namespace velmora {

namespace {

// Held arrows and Delete repeat, as the system's key repeat does; commands
// (saving, playing, recording) fire once per press.
bool pressed_with_repeat(int key) { return ImGui::IsKeyPressed(key, true); }

}  // namespace

ShortcutKeys read_shortcut_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    ShortcutKeys keys;
    keys.typing = io.WantTextInput;
    keys.ctrl = io.KeyCtrl;
    keys.shift = io.KeyShift;
    keys.a = letter_key_pressed("a");
    keys.d = letter_key_pressed("d");
    keys.e = letter_key_pressed("e");
    keys.n = letter_key_pressed("n");
    keys.o = letter_key_pressed("o");
    keys.r = letter_key_pressed("r");
    keys.s = letter_key_pressed("s");
    keys.y = letter_key_pressed("y");
    keys.z = letter_key_pressed("z");
    // False turns key repeat off, so holding Space does not toggle playback again and again.
    keys.comma = ImGui::IsKeyPressed(GLFW_KEY_COMMA, false);
    keys.space = ImGui::IsKeyPressed(GLFW_KEY_SPACE, false);
    keys.delete_or_backspace = pressed_with_repeat(GLFW_KEY_DELETE) || pressed_with_repeat(GLFW_KEY_BACKSPACE);
    keys.left = pressed_with_repeat(GLFW_KEY_LEFT);
    keys.right = pressed_with_repeat(GLFW_KEY_RIGHT);
    keys.up = pressed_with_repeat(GLFW_KEY_UP);
    keys.down = pressed_with_repeat(GLFW_KEY_DOWN);
    return keys;
}

void handle_shortcuts(DawApp& app) {
    const ShortcutKeys keys = read_shortcut_keys();
    // The two-argument overload does the work; the lambda borrows `keys`, a local, so it must run
    // before this function returns.
    run_window_command(app, "Shortcut", [&] { handle_shortcuts(app, keys); });
}

}  // namespace velmora
