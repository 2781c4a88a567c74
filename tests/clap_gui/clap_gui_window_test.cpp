// The CLAP editor GUI against the probe plug-in, embedded in a window the
// test makes on its own X connection. The probe logs each call with its
// thread, and each timer or descriptor callback that comes too late.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/mix/plugin_host_requests.h"
#include "app/plugins/clap/clap_gui.h"
#include "app/plugins/clap/clap_instance.h"
#include "support/probe_log_reader.h"

// Last: its macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>

namespace velmora {
namespace {

using testing::first_word;
using testing::ScopedEnv;

constexpr const char* kProbeId = "org.velmora.tests.probe";

// A mapped top-level window, synced before a plug-in gets its id.
struct ParentWindow {
    // Null when no X server can be reached. The constructor and destructor both allow for that,
    // and SetUp turns it into a test failure.
    Display* display = XOpenDisplay(nullptr);
    Window window = 0;
    ParentWindow() {
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(display, window);
        // Xlib buffers requests, so without this round trip a plug-in on another connection could
        // name a window the server has not made yet.
        XSync(display, False);
    }
    // Also runs after a failed SetUp, hence the null check. The window has to go while its
    // connection is still open.
    ~ParentWindow() {
        if (!display) return;
        if (window) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    // Takes the window away early while the connection stays open. Clearing the id keeps the
    // destructor from destroying it a second time, which the server would answer with a BadWindow
    // error.
    void destroy() {
        XDestroyWindow(display, window);
        XSync(display, False);
        window = 0;
    }
};

class ClapGui : public testing::ProbeLogTest {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
    // parent window without checking the display.
    void SetUp() override { ASSERT_NE(parent_.display, nullptr) << "no X display"; }

    // Loads the probe with the given failure switches.
    std::unique_ptr<ClapInstance> load(const char* failures = nullptr) {
        // Null leaves the environment as it is, while an empty string sets the variable to empty.
        // The setting lives in a fixture member, so it outlasts this call and covers the GUI calls
        // that follow.
        if (failures) {
            switches_.reset();  // restores the variable before it is set again
            switches_ = std::make_unique<ScopedEnv>("VELMORA_PROBE_FAIL", failures);
        }
        ::testing::internal::CaptureStderr();
        auto loaded = ClapInstance::load(VELMORA_PROBE_CLAP, kProbeId, 48000.0, 256, 2, 2);
        ::testing::internal::GetCapturedStderr();
        // Reports the failure without ending the test, because a function that returns a value
        // cannot use ASSERT. Callers have to check the returned pointer themselves.
        if (!loaded.ok()) ADD_FAILURE() << loaded.error();
        return loaded.ok() ? std::move(*loaded) : nullptr;
    }

    // Opens the GUI; the error text, or "" on success. The standard-error
    // output goes to `stderr_text_`.
    std::string open(ClapInstance& instance, unsigned long parent) {
        ::testing::internal::CaptureStderr();
        const auto opened = open_clap_gui(instance, parent);
        stderr_text_ = ::testing::internal::GetCapturedStderr();
        return opened.ok() ? std::string() : opened.error();
    }

    std::vector<std::string> gui_lines() const {
        std::vector<std::string> lines;
        for (const std::string& line : log_lines()) {
            // rfind with position 0 can match only at the start, so this is a prefix test and
            // leaves out the plugin.* lines.
            if (first_word(line).rfind("gui.", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
    // Reads the log afresh on each call, so the result covers what has been logged up to now. The
    // call name must match the whole first word, while the detail may be any substring, and the
    // empty default matches every line.
    std::size_t count(const std::string& call, const std::string& detail = "") const {
        const auto lines = log_lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return first_word(line) == call && line.find(detail) != std::string::npos;
        });
    }
    // Gives the first line of a call, or the number of lines if there is none. A missing call
    // therefore sorts after every logged one, and an ordering check fails when the call expected
    // first is absent.
    std::size_t line_index(const std::string& call) const {
        const auto lines = log_lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (first_word(lines[i]) == call) return i;
        }
        return lines.size();
    }

    // A fixture member, so it outlives the instances that the tests hold as locals, and a GUI's
    // parent still exists when such an instance is torn down.
    ParentWindow parent_;
    std::unique_ptr<ScopedEnv> switches_;
    std::string stderr_text_;
    // The kernel's thread id, taken when the fixture is built. GoogleTest runs the test body on
    // that same thread, so the text can be compared with the thread field of the log.
    const std::string this_thread_ = "thread=" + std::to_string(::gettid());
};

TEST_F(ClapGui, OpensEmbeddedInTheGivenWindowOnTheCallingThread) {
    auto instance = load();
    ASSERT_TRUE(instance);
    EXPECT_EQ(open(*instance, parent_.window), "");
    EXPECT_TRUE(clap_gui_visible(*instance));
    EXPECT_TRUE(clap_gui_has_parent(*instance));
    EXPECT_EQ(clap_gui_size(*instance), (std::pair<std::uint32_t, std::uint32_t>{300, 200}));
    EXPECT_NE(stderr_text_.find("CLAP GUI open ok: id=org.velmora.tests.probe mode=embedded size=Some((300, 200))"),
              std::string::npos)
        << stderr_text_;

    // The window id is formatted in hex because the log is matched as text, for example
    // window=0x400001.
    char window_text[32];
    std::snprintf(window_text, sizeof window_text, "window=0x%lx", parent_.window);
    // The detail has to appear as one unbroken piece, so this also fixes the order of the fields
    // in the log line.
    EXPECT_EQ(count("gui.is_api_supported", "api=x11 floating=0 result=1"), 1u);
    EXPECT_EQ(count("gui.create", "api=x11 floating=0 result=1"), 1u);
    EXPECT_EQ(count("gui.set_parent", std::string("api=x11 ") + window_text + " result=1"), 1u);
    EXPECT_EQ(count("gui.show", "result=1"), 1u);
    // The GUI decides its size: the host asks nothing else of it.
    for (const char* never : {"gui.set_scale", "gui.set_size", "gui.can_resize", "gui.get_resize_hints",
                              "gui.adjust_size", "gui.set_transient", "gui.suggest_title"}) {
        EXPECT_EQ(count(never), 0u) << never;
    }
    for (const std::string& line : gui_lines()) {
        EXPECT_NE(line.find(this_thread_), std::string::npos) << line;
        // The probe marks a call out of sequence with an order= field, such as
        // order=already_created, so a correct run has none.
        EXPECT_EQ(line.find("order="), std::string::npos) << line;
    }
}

// Each row pairs a set of refusals with the calls they should lead to. An embedded GUI is tried
// first if there is a parent, then a floating one. For gui_set_parent that means one embedded
// create, one destroy and one floating create.
TEST_F(ClapGui, OpenFallsBackToFloatingOrFailsAsThePlugInAllows) {
    const struct {
        const char* failures;
        bool with_parent;
        const char* error;  // "" for success
        bool embedded;
        std::size_t embedded_creates;
        std::size_t floating_creates;
        std::size_t destroys;
    } cases[] = {
        {"", false, "", false, 0, 1, 0},  // no parent: never embedded
        {"gui_floating_only", true, "", false, 0, 1, 0},
        {"gui_create_embedded", true, "", false, 1, 1, 0},
        {"gui_set_parent", true, "", false, 1, 1, 1},  // destroyed once, then floating
        {"gui_set_parent,gui_embedded_only", true, "Plugin error: CLAP GUI does not support X11", false, 1, 0, 1},
        {"gui_embedded_only", false, "Plugin error: CLAP GUI does not support X11", false, 0, 0, 0},
        {"gui_api", true, "Plugin error: CLAP GUI does not support X11", false, 0, 0, 0},
        {"no_gui", true, "Plugin error: CLAP GUI not supported", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        // The log is appended to across loads, so each row starts without one and its counts begin
        // at zero.
        std::filesystem::remove(log_path_);
        auto instance = load(c.failures);
        ASSERT_TRUE(instance);
        // A parent of 0 stands for no window, which rules out embedding from the start.
        const std::string error = open(*instance, c.with_parent ? parent_.window : 0);
        EXPECT_EQ(error, c.error);
        const bool opened = error.empty();
        EXPECT_EQ(instance->gui().created, opened);
        EXPECT_EQ(clap_gui_visible(*instance), opened);
        EXPECT_EQ(clap_gui_has_parent(*instance), c.embedded);
        EXPECT_EQ(count("gui.create", "floating=0"), c.embedded_creates);
        EXPECT_EQ(count("gui.create", "floating=1"), c.floating_creates);
        // Counts only what the open itself destroyed. The destroy that comes with the instance is
        // counted after the reset below.
        EXPECT_EQ(count("gui.destroy"), c.destroys);
        if (opened) {
            EXPECT_NE(stderr_text_.find("mode=floating size=Some((300, 200))"), std::string::npos) << stderr_text_;
        }
        // Without the extension there is nothing to call, so not even the API query may be logged.
        if (std::string(c.failures) == "no_gui") {
            EXPECT_TRUE(gui_lines().empty());
        }
        // Releases the instance inside the loop body, so that its teardown is in the log before
        // the last count. A floating success goes from 0 destroys to 1, or from 1 to 2 after a
        // refused parent.
        instance.reset();
        // Whatever the open left created is destroyed with the instance.
        EXPECT_EQ(count("gui.destroy"), c.destroys + (opened ? 1 : 0));
    }
}

// A failed show is reported as an error but is not rolled back: created stays true while visible
// and has_parent are false. The caller still has a GUI to destroy.
TEST_F(ClapGui, ARefusedShowLeavesTheGuiCreatedUntilItIsDestroyed) {
    auto instance = load("gui_show");
    ASSERT_TRUE(instance);
    EXPECT_EQ(open(*instance, parent_.window), "Other error: Failed to show plugin window");
    EXPECT_TRUE(instance->gui().created);
    EXPECT_FALSE(clap_gui_visible(*instance));
    EXPECT_FALSE(clap_gui_has_parent(*instance));
    // Opening again ends the old GUI first: a plug-in never gets two.
    EXPECT_EQ(open(*instance, parent_.window), "Other error: Failed to show plugin window");
    // Two creates and one destroy show that the second open removed the first GUI and left its own
    // in place.
    EXPECT_EQ(count("gui.create"), 2u);
    EXPECT_EQ(count("gui.destroy"), 1u);
    EXPECT_EQ(count("gui.create", "order=already_created"), 0u);
    destroy_clap_gui(*instance);
    EXPECT_FALSE(instance->gui().created);
    EXPECT_EQ(count("gui.destroy"), 2u);
}

// The size is information only: a plug-in that gives none still opens, and a very large one is
// passed on without clamping.
TEST_F(ClapGui, TheReportedSizeIsKeptAsGivenOrNone) {
    const struct {
        const char* failures;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
        const char* stderr_size;
    } cases[] = {
        {"gui_no_size", std::nullopt, "size=None"},
        {"gui_huge", std::pair<std::uint32_t, std::uint32_t>{70000, 90000}, "size=Some((70000, 90000))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        auto instance = load(c.failures);
        ASSERT_TRUE(instance);
        EXPECT_EQ(open(*instance, parent_.window), "");
        EXPECT_EQ(clap_gui_size(*instance), c.size);
        EXPECT_NE(stderr_text_.find(c.stderr_size), std::string::npos) << stderr_text_;
    }
}

// The calls are driven by the created and visible flags, so each can be repeated without reaching
// the plug-in twice.
TEST_F(ClapGui, ShowHideAndDestroyActOnlyOnACreatedGuiAndShowOnlyWhenHidden) {
    auto instance = load();
    ASSERT_TRUE(instance);
    show_clap_gui(*instance);
    hide_clap_gui(*instance);
    destroy_clap_gui(*instance);
    // All three calls came before any open, and none of them may have reached the plug-in.
    EXPECT_TRUE(gui_lines().empty());
    EXPECT_FALSE(clap_gui_visible(*instance));

    ASSERT_EQ(open(*instance, parent_.window), "");
    show_clap_gui(*instance);  // already shown: some plug-ins add a timer per show
    EXPECT_EQ(count("gui.show"), 1u);
    hide_clap_gui(*instance);
    EXPECT_FALSE(clap_gui_visible(*instance));
    // Hiding keeps the GUI and its place in the parent window, so showing it again needs no new
    // set_parent.
    EXPECT_TRUE(clap_gui_has_parent(*instance));
    show_clap_gui(*instance);
    show_clap_gui(*instance);
    // One show came from the open and one from the first call after the hide. The other two calls
    // found the GUI visible and did nothing.
    EXPECT_EQ(count("gui.show"), 2u);
    EXPECT_EQ(count("gui.hide"), 1u);
    EXPECT_TRUE(clap_gui_visible(*instance));

    destroy_clap_gui(*instance);
    destroy_clap_gui(*instance);
    EXPECT_EQ(count("gui.destroy"), 1u);
    EXPECT_EQ(clap_gui_size(*instance), std::nullopt);
    EXPECT_FALSE(clap_gui_has_parent(*instance));
    // Destroying the GUI does not use up the instance, which can open a new one.
    ASSERT_EQ(open(*instance, parent_.window), "");
    EXPECT_EQ(count("gui.create"), 2u);
}

// Serves the tracks' instances frame by frame, as the window does, until
// `done` or two seconds.
template <typename Done>
void run_frames(const std::vector<TrackRuntime>& tracks, Done done) {
    // A condition that never comes true ends the loop without a failure, so callers have to check
    // the outcome afterwards. The steady clock keeps the limit right if the system time changes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < until) {
        service_track_plugin_requests(tracks);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_F(ClapGui, TimersAndDescriptorsFireOnTheUiThreadOnlyWhileTheGuiLives) {
    // The second round has the probe leave its timer and descriptor registered when its GUI goes,
    // so the host has to drop them itself.
    for (const char* failures : {"", "gui_keep_registrations"}) {
        SCOPED_TRACE(failures);
        std::filesystem::remove(log_path_);
        auto loaded = load(failures);
        ASSERT_TRUE(loaded);
        // Taken before the pointer is moved into the track. The move hands over ownership but
        // leaves the object where it is, so the reference stays good.
        ClapInstance& instance = *loaded;
        std::vector<TrackRuntime> tracks(1);
        tracks[0].effects.emplace_back(SharedPluginInstance(std::move(loaded)));

        // The condition is never true, so this serves frames for the full two seconds.
        run_frames(tracks, [] { return false; });  // no GUI yet: nothing registered
        EXPECT_EQ(count("gui.on_timer"), 0u);
        ASSERT_EQ(open(instance, parent_.window), "");
        EXPECT_EQ(count("gui.register_timer", "result=1"), 1u);
        EXPECT_EQ(count("gui.register_fd", "result=1"), 1u);
        // Returns as soon as both callbacks have come twice. Two calls show that the timer repeats
        // and does not fire just once.
        run_frames(tracks, [&] { return count("gui.on_timer") >= 2 && count("gui.on_fd") >= 2; });
        EXPECT_GE(count("gui.on_timer", "late=0 " + this_thread_), 2u);
        EXPECT_GE(count("gui.on_fd", "flags=1 late=0 " + this_thread_), 2u);

        destroy_clap_gui(instance);
        // Must hold in both rounds, whether or not the plug-in unregistered anything.
        EXPECT_EQ(instance.host_requests().main_thread.timer_count(), 0u);
        EXPECT_EQ(instance.host_requests().main_thread.fd_count(), 0u);
        // Taken after the destroy, so that any later callback shows up as a difference.
        const std::size_t timers = count("gui.on_timer");
        const std::size_t fds = count("gui.on_fd");
        // Long enough for up to about thirty frames at 5 ms each, in which a leftover timer or
        // descriptor would have a chance to fire.
        const auto quiet_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        run_frames(tracks, [&] { return std::chrono::steady_clock::now() > quiet_until; });
        EXPECT_EQ(count("gui.on_timer"), timers);
        EXPECT_EQ(count("gui.on_fd"), fds);
        EXPECT_EQ(count("gui.on_timer", "late=1"), 0u);
        EXPECT_EQ(count("gui.on_fd", "late=1"), 0u);
        // The frame's service carried out the plug-in's own request too.
        EXPECT_GE(count("plugin.on_main_thread"), 1u);
        // Drops the track's hold on the instance before the log is read, so that lines written
        // during teardown are checked too.
        tracks.clear();
        for (const std::string& line : log_lines()) EXPECT_EQ(line.find("instance=unknown"), std::string::npos) << line;
    }
}

TEST_F(ClapGui, TheGuisTimerAndDescriptorWakeTheWindowOnlyWhileItLives) {
    auto instance = load();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->editor_wake_sources(), EditorWakeSources{});
    // Taken before the open, so that a timer registered during it has to fall due later than this.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(open(*instance, parent_.window), "");
    const EditorWakeSources sources = instance->editor_wake_sources();
    ASSERT_TRUE(sources.next_timer);
    EXPECT_GT(*sources.next_timer, before);
    // The upper bound is loose: it shows that the deadline is near without tying the test to the
    // probe's period.
    EXPECT_LE(*sources.next_timer, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    ASSERT_EQ(sources.readable.size(), 1u);
    // The trailing space ends the number, so that fd=5 does not also match fd=51.
    EXPECT_EQ(count("gui.register_fd", "fd=" + std::to_string(sources.readable[0]) + " "), 1u);

    destroy_clap_gui(*instance);
    EXPECT_EQ(instance->editor_wake_sources(), EditorWakeSources{});
}

TEST_F(ClapGui, TheGuiIsDestroyedBeforeThePlugInIsUnloaded) {
    {
        auto instance = load();
        ASSERT_TRUE(instance);
        ASSERT_EQ(open(*instance, parent_.window), "");
        // 64 interleaved samples on 2 channels make 32 frames. Processing a block first gives the
        // unload a running plug-in to stop.
        std::vector<float> input(64, 1.0f), output(64);
        ASSERT_EQ(instance->process_effect(input, output, 2, {}, {}), ProcessStatus::Ok);
        instance->prepare_unload();
        EXPECT_FALSE(instance->gui().created);
        // Its window still stood when the GUI went, and the GUI went first.
        EXPECT_EQ(count("gui.destroy", "parent_alive=1"), 1u);
        EXPECT_LT(line_index("gui.destroy"), line_index("plugin.stop_processing"));
    }
    // Still one: dropping the instance after prepare_unload does not destroy the GUI again.
    EXPECT_EQ(count("gui.destroy"), 1u);
    EXPECT_LT(line_index("gui.destroy"), line_index("plugin.deactivate"));

    // A holder that drops the instance without preparing it: still first.
    std::filesystem::remove(log_path_);
    {
        auto instance = load();
        ASSERT_TRUE(instance);
        ASSERT_EQ(open(*instance, parent_.window), "");
    }
    EXPECT_EQ(count("gui.destroy", "parent_alive=1"), 1u);
    EXPECT_LT(line_index("gui.destroy"), line_index("plugin.destroy"));
}

// The probe's own check, without which "parent_alive=1" above proves nothing.
TEST_F(ClapGui, TheProbeSeesAParentWindowThatIsGone) {
    auto instance = load();
    ASSERT_TRUE(instance);
    ASSERT_EQ(open(*instance, parent_.window), "");
    // Removes the parent while the GUI is still embedded in it, the reverse of the order used in
    // the other tests.
    parent_.destroy();
    destroy_clap_gui(*instance);
    EXPECT_EQ(count("gui.destroy", "parent_alive=0"), 1u);
}

// The probe asks for 640x480 while the host is inside set_parent and again inside show. The host
// accepts both but must not call back into the GUI from there, so it keeps the size for the frame
// to collect.
TEST_F(ClapGui, AResizeAskedInsideAHostCallIsOnlyRecorded) {
    auto instance = load("gui_nested_resize");
    ASSERT_TRUE(instance);
    ASSERT_EQ(open(*instance, parent_.window), "");
    EXPECT_EQ(count("gui.request_resize", "during=set_parent width=640 height=480 result=1"), 1u);
    EXPECT_EQ(count("gui.request_resize", "during=show width=640 height=480 result=1"), 1u);
    EXPECT_EQ(count("gui.set_size"), 0u);
    EXPECT_EQ(count("gui.adjust_size"), 0u);
    // Until the frame takes it, the GUI keeps the size it reported.
    EXPECT_EQ(clap_gui_size(*instance), (std::pair<std::uint32_t, std::uint32_t>{300, 200}));
    // Taking the request clears it and makes it the current size. The two equal requests have
    // become one, so a second take finds nothing.
    EXPECT_EQ(instance->take_gui_resize_request(), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    EXPECT_EQ(clap_gui_size(*instance), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    EXPECT_EQ(instance->take_gui_resize_request(), std::nullopt);
}

}  // namespace
}  // namespace velmora
