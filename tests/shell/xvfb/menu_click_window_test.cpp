// The main window's menus opened by real clicks (XTest) on a virtual X
// server, with the pointer still before and after each click: the window
// sleeps between inputs, and what it drew last is what the user sees.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/daw_app.h"
#include "app/shell/main_window_view.h"
#include "shell/xvfb/gl_driver.h"
#include "shell/xvfb/main_window_fixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

constexpr std::array<const char*, 5> kMenuTitles = {"File", "Edit", "View", "Transport", "Help"};

struct MenuTitle {
    ImVec2 at;  // a point on it, in window coordinates
    ImGuiID id;
};

// The menu whose popup the frame just shown drew, by its title's id.
std::optional<ImGuiID> menu_drawn() {
    const ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.empty()) return std::nullopt;
    const ImGuiPopupData& popup = g.OpenPopupStack.front();
    const ImGuiWindow* window = popup.Window;
    const ImDrawData* drawn = ImGui::GetDrawData();
    if (window == nullptr || window->Hidden || drawn == nullptr) return std::nullopt;
    for (int i = 0; i < drawn->CmdListsCount; ++i) {
        if (drawn->CmdLists[i] == window->DrawList && window->DrawList->VtxBuffer.Size > 0) return popup.PopupId;
    }
    return std::nullopt;
}

const ImGuiWindow* menu_row() {
    for (const ImGuiWindow* window : GImGui->Windows) {
        if (std::string(window->Name).find("/menu_row_") != std::string::npos && window->Active) return window;
    }
    return nullptr;
}

// What the window's thread tells the test's thread.
struct WindowState {
    std::mutex mutex;
    int frames = 0;
    ImVec2 window_origin;  // on the screen
    ImRect row;
    std::vector<MenuTitle> titles;
    bool titles_found = false;
    std::optional<ImGuiID> shown_menu;
    // The window's thread clicks right after this frame.
    std::optional<int> click_after_frame;
};

// Real input from another client, as a user's mouse gives it.
class XTestPointer {
public:
    XTestPointer() : display_(XOpenDisplay(nullptr)) {}
    ~XTestPointer() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    bool usable() {
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        return display_ != nullptr && XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
    }
    void move_to(ImVec2 screen) {
        XTestFakeMotionEvent(display_, -1, static_cast<int>(screen.x), static_cast<int>(screen.y), CurrentTime);
        XSync(display_, False);
    }
    // Press and release at once, as a quick click sends them. Once this
    // returns the server has sent them to the window.
    void click() {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }

private:
    Display* display_;
};

// When the click comes: with the pointer long at rest on the title, or
// right after the n-th frame the pointer's arrival woke (0 is the first):
// input that the window reads while it still draws the frames that
// follow earlier input.
struct ClickTiming {
    const char* name;
    std::optional<int> after_wake_frame;
};
constexpr ClickTiming kClickTimings[] = {
    {"pointer at rest", std::nullopt},
    {"after the arrival's first frame", 0},
    {"after its second frame", 1},
    {"after its third frame", 2},
};

struct Outcome {
    std::size_t title = 0;
    const ClickTiming* timing = nullptr;
    bool clicked = false;
    std::optional<ImGuiID> shown_after_open;
    std::optional<ImGuiID> shown_after_close;
};

class MenuClickWindowTest : public testing::MainWindowFixture {};

// Each menu title clicked once: a moment later, with no further input, the
// menu is on the screen; clicked again, it is gone from the screen.
TEST_F(MenuClickWindowTest, AClickShowsTheMenuWithoutFurtherInputAndASecondClickHidesIt) {
    XTestPointer user_pointer;
    XTestPointer window_side_pointer;
    ASSERT_TRUE(user_pointer.usable() && window_side_pointer.usable()) << "no X server with the XTest extension";

    WindowState state;
    std::atomic<bool> closing{false};
    float sweep_x = -1.0f;
    ImGuiID last_hovered = 0;
    std::vector<Outcome> outcomes;

    MainWindowOptions options;
    options.hooks_draw_continuously = false;
    // The titles are found first by sweeping a scripted pointer along the
    // menu row, frame after frame; then the hook leaves the pointer alone.
    options.before_frame = [&](GLFWwindow*, DawApp&) {
        if (sweep_x < 0.0f || state.titles_found) return;
        const ImGuiWindow* row = menu_row();
        if (row != nullptr) ImGui::GetIO().MousePos = ImVec2(sweep_x, row->Pos.y + row->Size.y * 0.5f);
    };
    options.after_frame = [&](GLFWwindow* window, DawApp&) {
        std::lock_guard lock(state.mutex);
        if (++state.frames == 1) testing::keep_gl_driver_loaded();
        int x = 0;
        int y = 0;
        glfwGetWindowPos(window, &x, &y);
        state.window_origin = ImVec2(float(x), float(y));
        state.shown_menu = menu_drawn();
        if (state.click_after_frame == state.frames) {
            window_side_pointer.click();
            state.click_after_frame.reset();
        }
        if (!state.titles_found) {
            // The panels settle over the first frames.
            const ImGuiWindow* row = state.frames > 3 ? menu_row() : nullptr;
            if (row != nullptr && sweep_x < 0.0f) {
                sweep_x = row->Pos.x + 1.0f;
                state.row = row->Rect();
            } else if (row != nullptr) {
                const ImGuiID hovered = GImGui->HoveredId;
                if (hovered != 0 && hovered != last_hovered) state.titles.push_back({ImGui::GetIO().MousePos, hovered});
                last_hovered = hovered;
                sweep_x += 3.0f;
                if (sweep_x > row->Pos.x + 600.0f) state.titles_found = true;
            }
            if (!state.titles_found) glfwPostEmptyEvent();
        }
        return closing.load();
    };

    std::jthread user([&] {
        const auto locked = [&](auto read) {
            std::lock_guard lock(state.mutex);
            return read();
        };
        const auto wait_for_titles_until = std::chrono::steady_clock::now() + 60s;
        while (!locked([&] { return state.titles_found; }) && std::chrono::steady_clock::now() < wait_for_titles_until) {
            std::this_thread::sleep_for(20ms);
        }
        const std::vector<MenuTitle> titles = locked([&] { return state.titles; });
        const ImVec2 origin = locked([&] { return state.window_origin; });
        const ImRect row = locked([&] { return state.row; });
        const auto on_screen = [&](ImVec2 at) { return ImVec2(origin.x + at.x, origin.y + at.y); };
        // An empty stretch of the menu row, right of the titles.
        const ImVec2 away = on_screen(ImVec2(row.Min.x + 700.0f, row.GetCenter().y));
        // Until the window has drawn no frame for a while: it sleeps, and its
        // last frame is what stays on the screen.
        const auto wait_until_asleep = [&] {
            const auto give_up_at = std::chrono::steady_clock::now() + 10s;
            int frames = locked([&] { return state.frames; });
            auto quiet_since = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - quiet_since < 400ms &&
                   std::chrono::steady_clock::now() < give_up_at) {
                std::this_thread::sleep_for(20ms);
                const int now = locked([&] { return state.frames; });
                if (now != frames) {
                    frames = now;
                    quiet_since = std::chrono::steady_clock::now();
                }
            }
        };
        for (std::size_t t = 0; t < titles.size() && titles.size() == kMenuTitles.size(); ++t) {
            for (const ClickTiming& timing : kClickTimings) {
                Outcome outcome{t, &timing};
                user_pointer.move_to(away);
                wait_until_asleep();
                if (timing.after_wake_frame) {
                    // The window sleeps: the next frame is the one the
                    // pointer's arrival wakes.
                    locked([&] { return state.click_after_frame = state.frames + 1 + *timing.after_wake_frame; });
                    user_pointer.move_to(on_screen(titles[t].at));
                } else {
                    user_pointer.move_to(on_screen(titles[t].at));
                    wait_until_asleep();
                    user_pointer.click();
                }
                wait_until_asleep();
                outcome.clicked = locked([&] {
                    const bool clicked = !state.click_after_frame.has_value();
                    state.click_after_frame.reset();
                    return clicked;
                });
                outcome.shown_after_open = locked([&] { return state.shown_menu; });
                user_pointer.click();
                wait_until_asleep();
                outcome.shown_after_close = locked([&] { return state.shown_menu; });
                outcomes.push_back(outcome);
            }
        }
        // Wakes the window for the frame that ends the test: any frame that
        // counts itself after this read sees the request.
        closing = true;
        const int frames_before_close = locked([&] { return state.frames; });
        const auto give_up_at = std::chrono::steady_clock::now() + 30s;
        while (locked([&] { return state.frames; }) == frames_before_close &&
               std::chrono::steady_clock::now() < give_up_at) {
            glfwPostEmptyEvent();
            std::this_thread::sleep_for(20ms);
        }
    });

    const Result<void> ran = run_main_window(options);
    user.join();

    ASSERT_TRUE(ran.ok()) << ran.error();
    ASSERT_EQ(state.titles.size(), kMenuTitles.size()) << "the menu row's titles were not found";
    ASSERT_EQ(outcomes.size(), kMenuTitles.size() * std::size(kClickTimings));
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(std::string(kMenuTitles[outcome.title]) + ", " + outcome.timing->name);
        ASSERT_TRUE(outcome.clicked) << "the window drew no frame to click after";
        EXPECT_EQ(outcome.shown_after_open, std::optional<ImGuiID>(state.titles[outcome.title].id))
            << "the menu is not on the screen";
        EXPECT_EQ(outcome.shown_after_close, std::nullopt) << "a closed menu is still on the screen";
    }
}

}  // namespace
}  // namespace velmora
