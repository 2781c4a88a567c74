// A real plug-in editor (DPF's OpenGL UI in the test editor) embedded in a
// window of the test's own, serviced the way the editor windows do each
// frame: run loop, then the view's size requests fitted to the window.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/plugins/vst3/vst3_editor.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "shell/xvfb/gl_driver.h"
#include "support/temp_folder.h"
#include "vst3_view/parent_window.h"

namespace velmora {
namespace {

using testing::ParentWindow;
using testing::ScopedEnv;
using vst3::ViewSize;

constexpr std::uint32_t kEditorColour = 0x3366CC;

class Vst3TestEditorView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent_.ok()) << "no X display";
        auto loaded = Vst3Instance::load(VELMORA_TEST_EDITOR_VST3, 48000.0, 256, 2, 2);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        instance_ = std::move(*loaded);
        std::optional<Vst3EditorView> view = create_vst3_editor_view(*instance_);
        ASSERT_TRUE(view.has_value());
        view_ = std::move(*view);
    }
    void TearDown() override {
        // The view goes before its window, and before the instance it came from.
        end_vst3_view(view_);
        parent_.destroy();
        instance_.reset();
    }

    // One frame of the editor window code: the view's callbacks, then its
    // latest size request fitted to the window.
    void frame() {
        service_vst3_view(view_);
        if (std::optional<ViewSize> request = take_vst3_view_request(view_)) {
            requests_.push_back(*request);
            XResizeWindow(parent_.display(), parent_.id(), static_cast<unsigned>(request->width),
                          static_cast<unsigned>(request->height));
            XSync(parent_.display(), False);
            fit_vst3_view_to_child(view_, static_cast<std::uint32_t>(request->width),
                                   static_cast<std::uint32_t>(request->height));
        }
        // The editor's OpenGL driver, loaded with its context, is unloaded
        // when the editor closes its display.
        testing::keep_gl_driver_loaded();
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }

    // Runs frames until `done` or five seconds have passed.
    bool frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
        }
        return false;
    }

    std::optional<Window> editor_window() const {
        const std::vector<Window> children = parent_.children();
        if (children.size() != 1) return std::nullopt;
        return children.front();
    }

    ParentWindow parent_{320, 240};
    std::unique_ptr<Vst3Instance> instance_;
    Vst3EditorView view_;
    std::vector<ViewSize> requests_;
};

TEST_F(Vst3TestEditorView, AttachesIntoTheParentAndPaintsItsColour) {
    ScopedEnv no_script("VELMORA_TEST_EDITOR_SIZES", std::nullopt);
    ASSERT_TRUE(attach_vst3_view(view_, parent_.id()).ok());
    EXPECT_EQ(vst3_view_size(view_), (ViewSize{320, 240}));
    ASSERT_TRUE(editor_window().has_value()) << "the editor's window is the parent's only child";
    const Window editor = *editor_window();
    EXPECT_TRUE(frames_until([&] { return parent_.pixel(editor, 10, 10) == kEditorColour; }))
        << "the editor painted its colour once its run loop was serviced";
    EXPECT_EQ(parent_.pixel(editor, 310, 230), kEditorColour);
    EXPECT_TRUE(view_.frame->next_timer_due().has_value()) << "it drives its redraws through our run loop";
}

TEST_F(Vst3TestEditorView, FollowsItsOwnResizesWithoutPingPong) {
    ScopedEnv script_env("VELMORA_TEST_EDITOR_SIZES", std::string("400x300,240x160,150x80"));
    // The script is read when the editor's UI is made, at attach.
    ASSERT_TRUE(attach_vst3_view(view_, parent_.id()).ok());
    const std::vector<ViewSize> script{{400, 300}, {240, 160}, {150, 80}};
    ASSERT_TRUE(frames_until([&] { return requests_.size() >= script.size(); }))
        << "requests seen: " << requests_.size();
    // Quiet frames: a host that answered every request with onSize at the
    // old size would get the request again and again here.
    for (int quiet = 0; quiet < 30; ++quiet) frame();
    EXPECT_EQ(requests_, script) << "one request per step of the script";
    EXPECT_EQ(vst3_view_size(view_), (ViewSize{150, 80}));

    ASSERT_TRUE(editor_window().has_value());
    const Window editor = *editor_window();
    EXPECT_EQ(parent_.size_of(editor), (std::pair{150, 80})) << "the editor's window follows its own size";
    EXPECT_TRUE(frames_until([&] { return parent_.pixel(editor, 140, 70) == kEditorColour; }));
}

TEST_F(Vst3TestEditorView, RemovedThenReleasedLeavesNoCallbacks) {
    ScopedEnv no_script("VELMORA_TEST_EDITOR_SIZES", std::nullopt);
    ASSERT_TRUE(attach_vst3_view(view_, parent_.id()).ok());
    for (int pass = 0; pass < 5; ++pass) frame();
    ASSERT_GT(view_.frame->registration_count(), 0u);

    close_vst3_view(view_);
    EXPECT_EQ(view_.frame->registration_count(), 0u) << "the editor gave back its timer at removed";
    EXPECT_TRUE(parent_.children().empty()) << "its window went with it";
    for (int pass = 0; pass < 5; ++pass) frame();

    // Opened again in the same record, it comes back into the same parent.
    ASSERT_TRUE(attach_vst3_view(view_, parent_.id()).ok());
    ASSERT_TRUE(editor_window().has_value());
    EXPECT_TRUE(frames_until([&] { return parent_.pixel(*editor_window(), 10, 10) == kEditorColour; }));
}

}  // namespace
}  // namespace velmora
