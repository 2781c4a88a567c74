#pragma once
// Scripts that drive the real main window one frame at a time: where the
// pointer is, which buttons and keys are held, and what to check once a step
// is done. Places are found from the application's state each frame, so a
// script does not depend on the window's size.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/shell/main_frame_view.h"
#include "app/shell/main_window_view.h"
#include "shell/xvfb/gl_driver.h"
#include "shell/xvfb/main_window_fixture.h"

namespace velmora::testing {

// The pointer, buttons and keys of one frame.
struct FrameInput {
    // None: the pointer is outside the window.
    std::optional<ImVec2> pointer;
    bool left = false;
    bool right = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    // GLFW key codes held in this frame.
    std::vector<int> keys;
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// A place on screen, found from the application's state each frame.
using Where = std::function<ImVec2(DawApp&)>;

struct Step {
    // Runs before the frame's input: drops, commands.
    std::function<void(DawApp&)> action;
    std::function<FrameInput(DawApp&)> input;
    // The step repeats until this holds after its frame.
    std::function<bool(DawApp&)> until;
    // Runs after the step's last frame.
    std::function<void(DawApp&)> check;
};
using Script = std::vector<Step>;

inline void append(Script& script, Script more) {
    for (Step& step : more) script.push_back(std::move(step));
}

inline FrameInput at(const ImVec2& p, Modifiers keys = {}) {
    FrameInput in;
    in.pointer = p;
    in.shift = keys.shift;
    in.ctrl = keys.ctrl;
    in.alt = keys.alt;
    return in;
}

// A key pressed with modifiers for one frame, then let go.
inline Script press_key(int key, Modifiers modifiers = {}) {
    Step down;
    down.input = [=](DawApp&) {
        FrameInput in;
        in.shift = modifiers.shift;
        in.ctrl = modifiers.ctrl;
        in.alt = modifiers.alt;
        in.keys = {key};
        return in;
    };
    Step up;
    up.input = [](DawApp&) { return FrameInput{}; };
    return {down, up};
}

inline Step hover(Where where, Modifiers keys = {}) {
    Step step;
    step.input = [=](DawApp& app) { return at(where(app), keys); };
    return step;
}

inline Step pressed(Where where, ImGuiMouseButton button, Modifiers keys = {}) {
    Step step;
    step.input = [=](DawApp& app) {
        FrameInput in = at(where(app), keys);
        (button == ImGuiMouseButton_Right ? in.right : in.left) = true;
        return in;
    };
    return step;
}

inline Step check(std::function<void(DawApp&)> what) {
    Step step;
    step.check = std::move(what);
    return step;
}

// A frame that repeats, with no input, until `condition` holds after it.
inline Step wait_until(std::function<bool(DawApp&)> condition) {
    Step step;
    step.until = std::move(condition);
    return step;
}

inline Step action(std::function<void(DawApp&)> what) {
    Step step;
    step.action = std::move(what);
    return step;
}

// Press frame, then release frame, then a frame for what the click opens.
inline Script click(Where where, ImGuiMouseButton button = ImGuiMouseButton_Left, Modifiers keys = {}) {
    return {hover(where, keys), pressed(where, button, keys), hover(where, keys), hover(where, keys)};
}

// Press, several moves well beyond the toolkit's drag threshold, release.
inline Script drag(Where from, Where to, Modifiers keys = {}) {
    Script script{hover(from, keys), pressed(from, ImGuiMouseButton_Left, keys)};
    constexpr int kMoves = 5;
    for (int i = 1; i <= kMoves; ++i) {
        const float t = static_cast<float>(i) / kMoves;
        script.push_back(pressed(
            [=](DawApp& app) {
                const ImVec2 a = from(app);
                const ImVec2 b = to(app);
                return ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
            },
            ImGuiMouseButton_Left, keys));
    }
    script.push_back(hover(to, keys));
    script.push_back(hover(to));
    return script;
}

// Walks the pointer over an area in a grid, from the bottom up, until the toolkit reports the
// item with the wanted id hovered, then clicks it there.
inline Script click_item(std::function<std::optional<ImRect>(const DawApp&)> area, std::function<ImGuiID()> item, ImVec2 spacing) {
    struct Search {
        int index = 0;
        ImVec2 last;
    };
    auto search = std::make_shared<Search>();
    Step walk;
    walk.input = [=](DawApp& app) {
        const std::optional<ImRect> rect = area(app);
        if (!rect) return FrameInput{};
        const int columns = std::max(1, static_cast<int>(std::ceil(rect->GetWidth() / spacing.x)));
        const int rows = std::max(1, static_cast<int>(std::ceil(rect->GetHeight() / spacing.y)));
        const int i = search->index % (columns * rows);
        // Bottom up, row by row, in cells no larger than the spacing.
        const float width = rect->GetWidth() / static_cast<float>(columns);
        const float height = rect->GetHeight() / static_cast<float>(rows);
        search->last = ImVec2(rect->Min.x + width * (0.5f + static_cast<float>(i % columns)),
                              rect->Max.y - height * (0.5f + static_cast<float>(i / columns)));
        return at(search->last);
    };
    walk.until = [=](DawApp&) {
        const ImGuiID wanted = item();
        if (wanted != 0 && GImGui->HoveredId == wanted) return true;
        ++search->index;
        return false;
    };
    const Where found = [=](DawApp&) { return search->last; };
    Script script{walk};
    append(script, click(found));
    return script;
}

// The id of the item reached from `window` through the ids of `path`.
inline ImGuiID item_id(const ImGuiWindow* window, const std::vector<std::string>& path) {
    if (window == nullptr) return 0;
    ImGuiID id = window->ID;
    for (const std::string& part : path) id = ImHashStr(part.c_str(), 0, id);
    return id;
}

inline const ImGuiWindow* open_popup() {
    const ImGuiContext& g = *GImGui;
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
}

// An item of the menu open now.
inline Script click_menu_item(std::vector<std::string> path) {
    return click_item(
        [](const DawApp&) {
            const ImGuiWindow* popup = open_popup();
            if (popup == nullptr || !popup->Active) return std::optional<ImRect>();
            // A strip along the left edge of the content, where every item
            // starts, however wide it is.
            const float left = popup->Pos.x + popup->WindowPadding.x;
            return std::optional(ImRect(left, popup->Pos.y, left + 8.0f, popup->Pos.y + popup->Size.y));
        },
        [path] { return item_id(open_popup(), path); },
        ImVec2(FLT_MAX, 4.0f));
}


class WindowScriptTest : public MainWindowFixture {
protected:
    // A slow frame under a busy X server must not split a double click; tests
    // that click one place twice on purpose leave this off.
    bool slow_double_clicks = false;

    // Runs the script in the main window after it settles, one step per
    // frame; fails when the window cannot open or the script stalls.
    void run(const Script& script) {
        constexpr int kSettleFrames = 3;
        constexpr int kMostFrames = 1500;
        std::size_t index = 0;
        int frames = 0;
        MainWindowOptions options;
        options.before_frame = [&](GLFWwindow*, DawApp& app) {
            FrameInput in;
            // The script's edits are not to be saved: the prompt's Discard.
            if (index == script.size()) app.unsaved_prompt.exit_confirmed = true;
            if (frames >= kSettleFrames && index < script.size()) {
                const Step& step = script[index];
                if (step.action) step.action(app);
                if (step.input) in = step.input(app);
            }
            ImGuiIO& io = ImGui::GetIO();
            if (slow_double_clicks) io.MouseDoubleClickTime = 5.0f;
            io.MousePos = in.pointer.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
            io.MouseDown[ImGuiMouseButton_Left] = in.left;
            io.MouseDown[ImGuiMouseButton_Right] = in.right;
            io.KeyShift = in.shift;
            io.KeyCtrl = in.ctrl;
            io.KeyAlt = in.alt;
            for (bool& down : io.KeysDown) down = false;
            for (const int key : in.keys) io.KeysDown[key] = true;
        };
        options.after_frame = [&](GLFWwindow*, DawApp& app) {
            if (++frames == 1) testing::keep_gl_driver_loaded();
            if (frames > kSettleFrames && index < script.size()) {
                const Step& step = script[index];
                if (!step.until || step.until(app)) {
                    if (step.check) step.check(app);
                    ++index;
                }
            }
            return index == script.size() || frames > kMostFrames;
        };

        const Result<void> ran = run_main_window(options);

        ASSERT_TRUE(ran.ok()) << ran.error();
        EXPECT_EQ(index, script.size()) << "the script stalled at step " << index;
    }

};

}  // namespace velmora::testing
