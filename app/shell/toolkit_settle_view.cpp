/*
 * Reads the toolkit's state to tell whether another frame is worth drawing soon: one function
 * looks for input, the other for windows not yet in their final form. Both return at the first
 * sign they find and change nothing.
 */
#include "app/shell/toolkit_settle_view.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora {

bool toolkit_saw_input() {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f) return true;
    if (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f) return true;
    for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown); ++button) {
        if (io.MouseClicked[button] || io.MouseReleased[button]) return true;
    }
    for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key) {
        // A duration of 0 marks the frame in which a key went down, so a key merely held does not
        // count. The previous duration is negative for a key that was up, so a release needs it to
        // be 0 or more.
        const bool pressed = io.KeysDownDuration[key] == 0.0f;
        const bool released = !io.KeysDown[key] && io.KeysDownDurationPrev[key] >= 0.0f;
        if (pressed || released) return true;
    }
    return !io.InputQueueCharacters.empty();
}

bool toolkit_windows_settling() {
    const ImGuiContext& g = *GImGui;
    for (const ImGuiPopupData& popup : g.OpenPopupStack) {
        // A menu opened while another was open begins only in the next frame.
        const bool recent = popup.OpenFrameCount >= g.FrameCount - 1;
        // A popup opened in frame 10 counts in frames 10 and 11 but not in 12, so one that is
        // never drawn cannot report settling for as long as it stays on the stack.
        if (recent && (popup.Window == nullptr || !popup.Window->Active || popup.Window->Hidden)) return true;
    }
    for (const ImGuiWindow* window : g.Windows) {
        if (!window->Active || (window->Flags & ImGuiWindowFlags_ChildWindow) != 0) continue;
        if (window->Appearing || window->Hidden || window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0) return true;
    }
    return false;
}

}  // namespace velmora
