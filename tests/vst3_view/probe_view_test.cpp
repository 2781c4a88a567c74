// The editor view operations against the VST3 probe, embedded in a window of
// the test's own on a virtual X server. The probe logs every call it gets.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/plugins/vst3/vst3_editor.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "support/probe_log_reader.h"
#include "vst3_view/parent_window.h"

namespace velmora {
namespace {

using testing::ParentWindow;
using testing::ScopedEnv;

// Each test loads the probe, asks it for an editor view, puts that view through some of attach,
// service, fit, close and end, and then judges the host by the lines the probe wrote to its log.
// The fixture supplies the parent window, the probe's switches and the counting of log lines. The
// order of teardown matters: the view ends first, then the instance it came from, then the parent
// window. close_vst3_view leaves a record that can be attached again, while end_vst3_view gives
// the view up.
class Vst3ProbeView : public testing::ProbeLogTest {
protected:
    void SetUp() override { ASSERT_TRUE(parent_.ok()) << "no X display"; }

    // Loads the probe with the view switches `words` (VELMORA_PROBE_VIEW).
    std::unique_ptr<Vst3Instance> load(const char* words = nullptr) {
        // Set before the load, and kept in a member so that the switches stay in place after this
        // function returns. A second load in the same test replaces them.
        view_env_.emplace("VELMORA_PROBE_VIEW", words ? std::optional<std::string>(words) : std::nullopt);
        auto probe = Vst3Instance::load(VELMORA_PROBE_VST3, 48000.0, 256, 2, 2);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed load
        // therefore comes back as null, and callers must check the pointer before using it.
        EXPECT_TRUE(probe.ok()) << probe.error();
        return probe.ok() ? std::move(*probe) : nullptr;
    }

    Vst3EditorView open_view(Vst3Instance& instance) {
        std::optional<Vst3EditorView> view = create_vst3_editor_view(instance);
        EXPECT_TRUE(view.has_value());
        return view ? std::move(*view) : Vst3EditorView{};
    }

    int count(const std::string& call) const {
        int found = 0;
        for (const std::string& line : log_lines()) found += testing::first_word(line) == call ? 1 : 0;
        return found;
    }
    // `text` is matched as one run of characters, so several fields must be given in the order and
    // spacing the probe logs them.
    int count_containing(const std::string& call, const std::string& text) const {
        int found = 0;
        for (const std::string& line : log_lines()) {
            found += testing::first_word(line) == call && line.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    }

    // Services the view over `passes` passes a few milliseconds apart, as a
    // frame loop would.
    static void run_frames(Vst3EditorView& view, int passes) {
        // The first pass runs at once and the sleep follows each one, so six passes span at least
        // 5 × 12 = 60 ms between the first and the last servicing.
        for (int pass = 0; pass < passes; ++pass) {
            service_vst3_view(view);
            std::this_thread::sleep_for(std::chrono::milliseconds(12));
        }
    }

    // Test bodies keep their views in locals, which are destroyed before the fixture's members, so
    // the window outlives a view even when an ASSERT leaves the test early.
    ParentWindow parent_;
    std::optional<ScopedEnv> view_env_;
};

TEST_F(Vst3ProbeView, AttachesIntoTheParentAndRemovesBeforeTheWindowGoes) {
    auto probe = load();
    ASSERT_TRUE(probe);
    Vst3EditorView view = open_view(*probe);
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    EXPECT_TRUE(view.attached);
    // The text runs on into " type=" so that the window id is matched to its last digit.
    EXPECT_EQ(count_containing("view.attached", "parent=" + std::to_string(parent_.id()) + " type=X11EmbedWindowID"),
              1);
    EXPECT_EQ(count_containing("view.registered", "timer=0 handler=0"), 1) << "the frame offers a run loop";

    end_vst3_view(view);
    EXPECT_FALSE(view.view);
    EXPECT_EQ(count_containing("view.removed", "parent_alive=1"), 1);
    EXPECT_EQ(count("view.destroyed"), 1);
    // Counts cannot show order, so the positions of the two calls in the log are compared.
    const std::size_t focus_off = testing::position_of(testing::probe_calls(log_path_), "view.onFocus");
    const std::size_t removed = testing::position_of(testing::probe_calls(log_path_), "view.removed");
    EXPECT_LT(focus_off, removed) << "the focus goes before the view";
    // Only after the view has ended, or parent_alive=1 above could not hold. The fixture's
    // destructor calls destroy() again, which does nothing once the id is 0.
    parent_.destroy();
}

TEST_F(Vst3ProbeView, AttachingTwiceCallsThePlugInOnce) {
    auto probe = load();
    ASSERT_TRUE(probe);
    Vst3EditorView view = open_view(*probe);
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    EXPECT_EQ(count("view.attached"), 1);
    EXPECT_EQ(count("view.isPlatformTypeSupported"), 1);
}

TEST_F(Vst3ProbeView, ReattachingKeepsTheFrameAndRemovesOncePerAttach) {
    auto probe = load();
    ASSERT_TRUE(probe);
    Vst3EditorView view = open_view(*probe);
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    close_vst3_view(view);
    close_vst3_view(view);  // already closed: nothing reaches the plug-in
    EXPECT_FALSE(view.attached);
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    // One setFrame serves both attaches because closing keeps the frame in the record. Removed
    // stays one behind attached until end_vst3_view makes the second call.
    EXPECT_EQ(count("view.setFrame"), 1);
    EXPECT_EQ(count("view.attached"), 2);
    EXPECT_EQ(count("view.removed"), 1);
    end_vst3_view(view);
}

TEST_F(Vst3ProbeView, RefusalsAreTriedOncePerOpening) {
    struct Case {
        const char* words;
        const char* error;
        const char* refusing_call;
        int frames_set;
    };
    // frames_set pins the order of an attach: the platform question comes before setFrame, so its
    // refusal leaves 0, and setFrame comes before attached, so that refusal leaves 1.
    const Case cases[] = {
        {"refuse_platform", "Plugin error: VST3 view does not support X11EmbedWindowID",
         "view.isPlatformTypeSupported", 0},
        {"refuse_attach", "Plugin error: VST3 view attach failed", "view.attached", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Starts each case with an empty log, clearing what the previous case wrote while its view
        // and probe were torn down. Removing a file that does not exist is no error here.
        std::filesystem::remove(log_path_);
        auto probe = load(c.words);
        ASSERT_TRUE(probe);
        Vst3EditorView view = open_view(*probe);
        // All three attempts must return the same error though the plug-in is asked just once, so
        // the record has to remember the refusal until it is closed.
        for (int frame = 0; frame < 3; ++frame) {
            const Result<void> attached = attach_vst3_view(view, parent_.id());
            ASSERT_FALSE(attached.ok());
            EXPECT_EQ(attached.error(), c.error);
        }
        EXPECT_FALSE(view.attached);
        EXPECT_EQ(count(c.refusing_call), 1) << "not asked again every frame";
        EXPECT_EQ(count("view.setFrame"), c.frames_set);

        // Closing the window and opening it again is a new attempt.
        close_vst3_view(view);
        EXPECT_FALSE(attach_vst3_view(view, parent_.id()).ok());
        EXPECT_EQ(count(c.refusing_call), 2);
        EXPECT_EQ(count("view.removed"), 0) << "never attached, never removed";
    }
}

TEST_F(Vst3ProbeView, NoViewGivesNoRecord) {
    auto probe = load("no_view");
    ASSERT_TRUE(probe);
    EXPECT_FALSE(create_vst3_editor_view(*probe).has_value());
    EXPECT_EQ(count_containing("controller.createView", "name=editor view=null"), 1);
}

TEST_F(Vst3ProbeView, SizesComeOutIn64Bits) {
    {
        auto probe = load();
        ASSERT_TRUE(probe);
        Vst3EditorView view = open_view(*probe);
        EXPECT_EQ(vst3_view_size(view), (vst3::ViewSize{300, 200}));
    }
    auto probe = load("huge_size");
    ASSERT_TRUE(probe);
    Vst3EditorView view = open_view(*probe);
    // 4294967295 is 2147483647 - (-2147483648), the furthest apart two signed 32-bit edges can be.
    // Subtracting them in 32 bits would overflow, so the size needs wider arithmetic.
    EXPECT_EQ(vst3_view_size(view), (vst3::ViewSize{4294967295u, 4294967295u}));
}

TEST_F(Vst3ProbeView, PlugInResizeReachesOnSizeExactlyAndIsRecorded) {
    auto probe = load("fail_on_size");
    ASSERT_TRUE(probe);
    Vst3EditorView view = open_view(*probe);
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    vst3::ViewRect rect{0, 0, 800, 600};
    // What the plug-in does when it wants another size.
    EXPECT_EQ(view.frame->resizeView(view.view.get(), &rect), vst3::kResultOk);
    // The view answers onSize with 1, a failure, yet resizeView above still returns kResultOk and
    // the request below is still recorded.
    EXPECT_EQ(count_containing("view.onSize", "left=0 top=0 right=800 bottom=600 nested=0 result=1"), 1);
    EXPECT_EQ(take_vst3_view_request(view), (vst3::ViewSize{800, 600}));
    end_vst3_view(view);
}

TEST_F(Vst3ProbeView, ARequestFromInsideOnSizeDoesNotPingPong) {
    auto probe = load("nested_resize");
    ASSERT_TRUE(probe);
    Vst3EditorView view = open_view(*probe);
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());

    // The host fits the view to its child window; the view asks for 10 more.
    fit_vst3_view_to_child(view, 400, 300);
    // Answering the nested request with another onSize would make the view ask for 420x320, then
    // 430x330, without end. It gets kResultOk, and the size waits for take_vst3_view_request.
    EXPECT_EQ(count("view.onSize"), 1);
    EXPECT_EQ(count_containing("view.nestedResizeView", "right=410 bottom=310 result=0"), 1);
    EXPECT_EQ(take_vst3_view_request(view), (vst3::ViewSize{410, 310}));

    // The child did not change: the view is not told again.
    for (int frame = 0; frame < 5; ++frame) fit_vst3_view_to_child(view, 400, 300);
    EXPECT_EQ(count("view.onSize"), 1);
    // The child was fitted to the request: told once, asks once more, and
    // that request is only recorded.
    fit_vst3_view_to_child(view, 410, 310);
    EXPECT_EQ(count("view.onSize"), 2);
    EXPECT_EQ(take_vst3_view_request(view), (vst3::ViewSize{420, 320}));
    end_vst3_view(view);
}

TEST_F(Vst3ProbeView, TimersAndDescriptorsRunOnTheServicingThreadWhileAttached) {
    auto probe = load();
    ASSERT_TRUE(probe);
    Vst3EditorView view = open_view(*probe);
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    run_frames(view, 6);
    EXPECT_GE(count("timer.onTimer"), 2);
    EXPECT_GE(count("event.onFDIsSet"), 2);
    // Comparing the two counts checks the descriptor of every call, however many the timing
    // allowed.
    EXPECT_EQ(count_containing("event.onFDIsSet", "fd_matches=1"), count("event.onFDIsSet"));
    const std::string thread = "thread=" + std::to_string(::gettid());
    for (const std::string& line : log_lines()) {
        const std::string call = testing::first_word(line);
        if (call == "timer.onTimer" || call == "event.onFDIsSet") EXPECT_NE(line.find(thread), std::string::npos) << line;
    }

    close_vst3_view(view);
    const int timer_calls = count("timer.onTimer");
    run_frames(view, 4);
    EXPECT_EQ(count("timer.onTimer"), timer_calls) << "nothing runs while the view is removed";

    // Attached again, it registers again and runs again.
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    run_frames(view, 4);
    EXPECT_GT(count("timer.onTimer"), timer_calls);
    end_vst3_view(view);
    EXPECT_EQ(count_containing("timer.onTimer", "late=1") + count_containing("event.onFDIsSet", "late=1"), 0);
}

TEST_F(Vst3ProbeView, RegistrationsLeftAfterRemovedAreReleasedAndNeverCalled) {
    auto probe = load("keep_registrations");
    ASSERT_TRUE(probe);
    Vst3EditorView view = open_view(*probe);
    ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());
    run_frames(view, 3);
    close_vst3_view(view);
    EXPECT_EQ(count("view.unregistered"), 0) << "the probe kept them";
    // The probe did not unregister anything, so closing must empty the frame's list itself. The
    // passes that follow would otherwise still reach the old handlers.
    EXPECT_EQ(view.frame->registration_count(), 0u);
    run_frames(view, 4);
    end_vst3_view(view);
    // The instance goes before the log is read, so a callback made during its teardown would be
    // counted too.
    probe.reset();
    EXPECT_EQ(count_containing("timer.onTimer", "late=1") + count_containing("event.onFDIsSet", "late=1"), 0);
    // Released by the host and by the view: nothing holds them any more.
    EXPECT_EQ(count("handlers.release"), 1);
}

TEST_F(Vst3ProbeView, ARecordEndsItsViewWhenDestroyedOrReplaced) {
    auto probe = load();
    ASSERT_TRUE(probe);
    {
        Vst3EditorView view = open_view(*probe);
        ASSERT_TRUE(attach_vst3_view(view, parent_.id()).ok());

        // Moved: the new record owns the attached view, the old one nothing.
        Vst3EditorView moved = std::move(view);
        EXPECT_TRUE(moved.attached);
        // Moving a plain bool only copies it, so the move has to clear the flag in the old record.
        // Otherwise closing that record would remove a view it no longer owns.
        EXPECT_FALSE(view.attached);
        close_vst3_view(view);
        EXPECT_EQ(count("view.removed"), 0);

        // Replaced: the attached view is ended before the new one comes in.
        moved = open_view(*probe);
        EXPECT_EQ(count_containing("view.removed", "parent_alive=1"), 1);
        EXPECT_EQ(count("view.destroyed"), 1);
        ASSERT_TRUE(attach_vst3_view(moved, parent_.id()).ok());
    }
    // One removal came from the replacement and one from leaving the scope. The moved-from records
    // add none.
    EXPECT_EQ(count_containing("view.removed", "parent_alive=1"), 2);
    EXPECT_EQ(count("view.destroyed"), 2);
    EXPECT_EQ(count("handlers.release"), 2);
}

}  // namespace
}  // namespace velmora
