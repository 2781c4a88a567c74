// What the arranger reads from the toolkit each frame: the pointer for its
// regions, the wheel, the keys it handles itself (G, B, Shift, Ctrl) and the
// cursor it asks for.

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <string_view>

#include "app/arranger/arranger_view.h"
#include "app/shell/letter_keys_view.h"

namespace velmora {

namespace {

// Called right after the canvas item: a press that began on the canvas keeps
// its pointer outside the window too; a popup or another window over the
// canvas hides it.
bool pointer_known() {
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsMousePosValid(&io.MousePos)) return false;
    return ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) ||
           ImGui::IsItemActive();
}

}  // namespace

PointerInput arranger_pointer_input() {
    const ImGuiIO& io = ImGui::GetIO();
    PointerInput in;
    if (pointer_known()) in.position = CanvasPoint{io.MousePos.x, io.MousePos.y};
    for (std::size_t b = 0; b < kPointerButtons; ++b) {
        in.down[b] = io.MouseDown[b];
        in.double_clicked[b] = io.MouseDoubleClicked[b];
    }
    in.drag_threshold = io.MouseDragThreshold;
    return in;
}

ArrangerKeys arranger_keys() {
    const ImGuiIO& io = ImGui::GetIO();
    ArrangerKeys keys;
    keys.shift = io.KeyShift;
    keys.ctrl = io.KeyCtrl;
    keys.primary_down = io.MouseDown[0];
    // No letter acts while a text field has the keyboard.
    if (!io.WantTextInput) {
        keys.b_held = letter_key_down("b");
        keys.g_pressed = letter_key_pressed("g");
    }
    return keys;
}

WheelInput arranger_wheel_input() {
    const ImGuiIO& io = ImGui::GetIO();
    WheelInput in;
    if (pointer_known()) in.pointer = CanvasPoint{io.MousePos.x, io.MousePos.y};
    in.middle_down = io.MouseDown[2];
    in.pointer_delta = {io.MouseDelta.x, io.MouseDelta.y};
    // No pinch: the zoom comes from Ctrl and the wheel alone. A notch is the
    // toolkit's scroll step of five lines.
    in.zoom_factor = 1.0f;
    const float notch = 5.0f * ImGui::GetFontSize();
    in.scroll_delta = {io.MouseWheelH * notch, io.MouseWheel * notch};
    in.ctrl = io.KeyCtrl;
    in.shift = io.KeyShift;
    return in;
}

ClipDragPointer clip_drag_pointer() {
    const ImGuiIO& io = ImGui::GetIO();
    ClipDragPointer p;
    p.primary_down = io.MouseDown[0];
    if (ImGui::IsMousePosValid(&io.MousePos)) p.position = CanvasPoint{io.MousePos.x, io.MousePos.y};
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) p.released = p.released || io.MouseReleased[b];
    return p;
}

void show_arranger_cursor(ArrangerCursor cursor) {
    switch (cursor) {
        case ArrangerCursor::Arrow: return;
        case ArrangerCursor::ResizeHorizontal: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW); return;
        case ArrangerCursor::Move: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll); return;
        case ArrangerCursor::Crosshair: break;
    }
    // The toolkit has no crosshair: set the window system's own after the
    // toolkit set its arrow for this frame.
    GLFWwindow* window = glfwGetCurrentContext();
    if (window == nullptr) return;
    static GLFWcursor* crosshair = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
    if (crosshair != nullptr) glfwSetCursor(window, crosshair);
}

}  // namespace velmora
