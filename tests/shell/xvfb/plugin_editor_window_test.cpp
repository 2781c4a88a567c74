// The plug-in editor windows frame by frame, as the main window's update
// runs them, with real plug-ins (the DPF test editor and the probes) on a
// virtual X server. The tests look at the windows over an X connection of
// their own, as the user (or a window manager) would, and read the probes'
// logs for the order of the plug-in calls.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/plugins/x11_error_handler.h"
#include "app/shell/plugin_editor_frame.h"
#include "app/shell/plugin_editor_view.h"
#include "app/shell/plugin_editor_window.h"
#include "live/instrument_fixture.h"
#include "shell/xvfb/gl_driver.h"
#include "support/effect_slots.h"
#include "support/headless_imgui.h"
#include "support/x11_observer.h"
#include "app/arranger/track_list_commands.h"
#include "app/arranger/track_references_commands.h"
#include "app/engine_sync/engine_sync_commands.h"
#include "app/live_plugins/effect_instance_commands.h"
#include "app/live_plugins/track_instrument_commands.h"
#include "app/project_commands/project_teardown_commands.h"
#include "app/shell/plugin_editor_commands.h"
#include "app/shell/plugin_editor_service_commands.h"
#include "app/transport/playback_start_commands.h"

namespace velmora {
namespace {

using testing::ScopedEnv;

// Runs the editor code against loaded plug-ins one ImGui frame at a time and compares three views
// of the result: the fields in app, the windows as the X server reports them, and the lines the
// probes log. A test fills the tracks, asks for an editor with request(), and calls frame() until
// the expected state appears. Commands called between frames are checked before another frame
// runs, which shows that they end the editor themselves. The helpers that read windows need an
// open editor, so tests establish that first.
constexpr std::uint32_t kEditorColour = 0x3366CC;
// A CLAP file can hold several plug-ins, so the track names the one it wants by id; the VST3 probe
// track is made without one.
constexpr const char* kClapProbeId = "org.velmora.tests.probe";

// Holds an instance's lock on another thread until destroyed, as a block
// being processed would.
class LockedElsewhere {
public:
    // Returns only once the other thread has the lock, so whatever the test does next is certain
    // to find the instance busy. The thread works on the caller's plugin by reference, not on a
    // copy.
    explicit LockedElsewhere(const SharedPluginInstance& plugin) {
        std::promise<void> taken;
        std::future<void> taken_future = taken.get_future();
        holder_ = std::thread([&plugin, &taken, released = release_.get_future()]() mutable {
            // Declared before the wait, so the lock is held until the lambda returns.
            const PluginInstanceLock lock(plugin);
            taken.set_value();
            released.wait();
        });
        taken_future.wait();
    }
    // Joining after the signal means the lock is free again by the time the destructor returns; a
    // std::thread destroyed while still joinable would end the process.
    ~LockedElsewhere() {
        release_.set_value();
        holder_.join();
    }

private:
    std::promise<void> release_;
    std::thread holder_;
};

// The shared fixture: frame() stands in for the main window's update, and the const helpers below
// it look at the result. Installed plug-ins and the probe log live under temp_.
class EditorFrames : public testing::InstrumentFixture {
protected:
    void SetUp() override {
        // Xlib's default handler exits the process on a protocol error, and several tests ask
        // about windows that have already been destroyed.
        install_x11_error_handler();
        ASSERT_NE(x.display, nullptr) << "no X display";
    }
    // app is inherited, so without this reset it would outlive imgui and x, which belong to this
    // class and are destroyed before the base class's members.
    void TearDown() override { app.reset(); }

    // One pass of the editor update. Servicing runs even when no Plugin UI window is drawn, so an
    // open editor keeps being attended to; the window's requests are carried out within the same
    // frame they were made in.
    FrameRequests frame() {
        FrameRequests requests;
        imgui.frame([&] {
            service_plugin_editors(*app);
            if (update_plugin_editor(*app, requests)) {
                carry_out_plugin_ui_requests(*app, draw_plugin_ui_window(*app), requests);
            }
        });
        // The editors' OpenGL driver, loaded with their first context, is
        // unloaded when they close their display.
        testing::keep_gl_driver_loaded();
        // Gives plug-in timers real time to pass between frames: ten frames last at least 80 ms,
        // and the five seconds of frames_until() allow at most about 625 of them.
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        return requests;
    }
    // Runs a frame before each check, so at least one frame passes even if the condition already
    // holds. The condition is evaluated once after each frame and may therefore collect state
    // along the way. Returns false once five seconds are over.
    bool frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // What an "Open UI" button does.
    void request(PluginEditorTarget target) {
        // Only records the wish: nothing opens until the next frame reads these two fields.
        app->plugin_editors.plugin_editor_target = target;
        app->plugin_editors.plugin_ui_open = true;
    }

    // A borrowed pointer, null while no editor is open and stale once the editor is replaced.
    // host() and gui_parent() dereference it unchecked but return plain window ids, which a test
    // can keep and compare after the windows are gone.
    PluginEditorWindow* editor() const { return app->plugin_editors.plugin_editor_window.get(); }
    ::Window host() const { return editor()->host_window.id; }
    ::Window gui_parent() const { return editor()->child_window ? editor()->child_window->id : host(); }
    // The plug-in's own window inside ours.
    std::optional<::Window> plugin_window() const {
        const std::vector<::Window> children = x.children_of(gui_parent());
        // An editor that has not yet made its window, or an unexpected second child, counts as no
        // plug-in window, so painted() simply stays false until there is exactly one.
        if (children.size() != 1) return std::nullopt;
        return children.front();
    }
    // Needs an open editor, because plugin_window() goes through gui_parent(). Waiting conditions
    // therefore test editor() first.
    bool painted() const {
        const std::optional<::Window> window = plugin_window();
        return window && x.pixel(*window, 10, 10) == kEditorColour;
    }
    std::pair<int, int> size_of(::Window id) const {
        const testing::Geometry g = x.geometry(id);
        return {g.width, g.height};
    }

    // Reads the log afresh on each call, so the counts include whatever the plug-in wrote during
    // the latest frame or command.
    std::vector<std::string> lines() const { return testing::split_lines(testing::read_text(temp_ / "probe.log")); }
    // Counts the log lines whose first word is the call and which contain the text. The empty
    // default is found in any string, so count("view.attached") counts every such line whatever
    // its arguments.
    int count(const std::string& call, const std::string& text = {}) const {
        int found = 0;
        for (const std::string& line : lines()) {
            found += testing::first_word(line) == call && line.find(text) != std::string::npos ? 1 : 0;
        }
        return found;
    }
    // An index into the list of probe calls, good for comparing the order of two calls. It must be
    // checked against the list's size before it is taken as proof that the call happened.
    std::size_t line_of(const std::string& call) const {
        return testing::position_of(testing::probe_calls(temp_ / "probe.log"), call);
    }

    // The track has no instrument and a single effect, so the editor is reached as effect(0, 0).
    void use_effect_editor(const char* bundle) {
        Track track = instrument_track(std::nullopt);
        track.effects = {testing::effect_slot(install(bundle))};
        use_tracks({track});
    }
    // Installed at the first use; every track after that shares the copy.
    std::string probe(const char* module, const std::string& folder) {
        // Must match the place install_in() copies to, here synths/probe_vst3/ plus the bundle's
        // file name for the VST3 probe; otherwise the existence check would miss the copy and
        // install it again.
        const std::string stored = "synths/" + folder + "/" + std::filesystem::path(module).filename().string();
        return std::filesystem::exists(installed(stored)) ? stored : install_in(module, folder);
    }
    Track vst3_probe_track() { return instrument_track(probe(VELMORA_PROBE_VST3, "probe_vst3")); }
    Track clap_probe_track() { return instrument_track(probe(VELMORA_PROBE_CLAP, "probe_clap"), kClapProbeId); }

    testing::HeadlessImGui imgui;
    testing::Observer x;
};

// ---- the DPF test editor, both formats ----

class TestEditorFrames : public EditorFrames, public ::testing::WithParamInterface<const char*> {};

// The window ids taken after the first opening are the measure here: hiding and reopening must
// bring back the same host and child, which a newly created pair could not satisfy.
TEST_P(TestEditorFrames, OpensEmbeddedPaintsAndComesBackUnchangedAfterClosing) {
    // Keeps a size script from the surrounding environment from resizing the editor during the
    // test.
    ScopedEnv no_script("VELMORA_TEST_EDITOR_SIZES", std::nullopt);
    use_effect_editor(GetParam());
    request(PluginEditorTarget::effect(0, 0));
    ASSERT_TRUE(frames_until([&] { return editor() != nullptr && painted(); })) << app->status_text;

    // Host at (100, 100) on the root, the child in it, the plug-in's window in the child.
    EXPECT_EQ(x.parent_of(host()), DefaultRootWindow(x.display.get()));
    EXPECT_EQ(x.name(host()), "Plugin Editor");
    EXPECT_EQ(x.geometry(host()).x, 100);
    EXPECT_EQ(x.geometry(host()).y, 100);
    ASSERT_TRUE(editor()->child_window.has_value());
    EXPECT_EQ(x.parent_of(editor()->child_window->id), host());
    EXPECT_FALSE(editor()->floating);
    const ::Window first_host = host();
    const ::Window first_child = gui_parent();

    // The user closes the native window: hidden, kept.
    x.request_close(first_host);
    // The close request arrives as an event, so it takes effect in a later frame and not at the
    // call.
    ASSERT_TRUE(frames_until([&] { return !app->plugin_editors.plugin_ui_open; }));
    EXPECT_TRUE(app->plugin_editors.plugin_ui_hidden);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(x.geometry(first_host).map_state, IsUnmapped);
    // Closing it again changes nothing.
    x.request_close(first_host);
    frames(3);
    EXPECT_FALSE(app->plugin_editors.plugin_ui_open);

    // "Open UI" again: the same windows come back with the editor in them.
    app->plugin_editors.plugin_ui_open = true;
    // Being viewable is not enough: X need not keep the contents of an unmapped window, so the
    // plug-in has to paint again.
    ASSERT_TRUE(frames_until([&] { return x.geometry(first_host).map_state == IsViewable && painted(); }));
    EXPECT_EQ(host(), first_host);
    EXPECT_EQ(gui_parent(), first_child);
    EXPECT_FALSE(app->plugin_editors.plugin_ui_hidden);
    // The match is case-sensitive and catches texts such as "VST3 view attach failed".
    EXPECT_EQ(app->status_text.find("fail"), std::string::npos) << app->status_text;
}

// The script grows the editor, shrinks it, and finally asks for less than the minimum: 150x80 is
// held at 200x120. Child and host must both end there and stay.
TEST_P(TestEditorFrames, FollowsItsOwnResizesAndSettles) {
    ScopedEnv script("VELMORA_TEST_EDITOR_SIZES", std::string("400x300,240x160,150x80"));
    use_effect_editor(GetParam());
    request(PluginEditorTarget::effect(0, 0));
    ASSERT_TRUE(frames_until([&] { return editor() != nullptr; })) << app->status_text;
    // Remembers a size that is only passed through. After 400x300 has been seen once, the 240x160
    // step matches nothing, and the wait ends at 200x120; checking the final size alone would not
    // show that the windows ever grew.
    bool grew = false;
    ASSERT_TRUE(frames_until([&] {
        grew = grew || size_of(gui_parent()) == std::pair{400, 300};
        return grew && size_of(gui_parent()) == std::pair{200, 120};
    })) << "the windows follow the script; the smallest editor is 200 by 120";
    EXPECT_EQ(size_of(host()), (std::pair{200, 120}));
    // Quiet frames: nothing answers a request with an old size.
    frames(30);
    EXPECT_EQ(size_of(gui_parent()), (std::pair{200, 120}));
    EXPECT_EQ(size_of(host()), (std::pair{200, 120}));
    // Painting is checked last, so it proves the editor still draws after its resizes.
    EXPECT_TRUE(frames_until([&] { return painted(); }));
}

// The name comes from the position in Values, so the VST3 bundle has to stay first.
INSTANTIATE_TEST_SUITE_P(BothFormats, TestEditorFrames,
                         ::testing::Values(VELMORA_TEST_EDITOR_VST3, VELMORA_TEST_EDITOR_CLAP),
                         [](const auto& info) { return info.index == 0 ? std::string("Vst3") : std::string("Clap"); });

// ---- the probes: order of calls, switches, closing ----

struct ProbeFormat {
    std::string name;
    bool vst3;
    // What ends the plug-in's editor and tells whether its window still
    // existed then; a callback made after it.
    std::string ended;
    std::string late_timer;
};

// googletest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the object's raw bytes.
void PrintTo(const ProbeFormat& format, std::ostream* os) { *os << format.name; }

class ProbeEditorFrames : public EditorFrames, public ::testing::WithParamInterface<ProbeFormat> {
protected:
    Track probe_track() { return GetParam().vst3 ? vst3_probe_track() : clap_probe_track(); }
    // Waits for the target's track as well as for an editor, since an editor left open on another
    // track would satisfy a plain null check at once.
    void open_editor_on(std::size_t track) {
        request(PluginEditorTarget::instrument(track));
        ASSERT_TRUE(frames_until([&] { return editor() != nullptr && editor()->target.track() == track; }))
            << app->status_text;
    }
};

TEST_P(ProbeEditorFrames, SwitchingEndsTheOldEditorBeforeItsWindowsAndKeepsTheRequest) {
    use_tracks({probe_track(), probe_track()});
    open_editor_on(0);
    const ::Window old_host = host();
    request(PluginEditorTarget::instrument(1));
    // Exactly one frame: ending the old editor, destroying its windows and opening the new one
    // must all fit into it.
    frame();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->target, PluginEditorTarget::instrument(1)) << "opened in the same frame";
    EXPECT_EQ(app->plugin_editors.plugin_editor_target, PluginEditorTarget::instrument(1));
    EXPECT_NE(host(), old_host);
    // The probe logs whether its parent window still existed when its editor ended. One line with
    // 1 and none with 0 means the editor was ended once, and before the host was destroyed.
    EXPECT_EQ(count(GetParam().ended, "parent_alive=1"), 1);
    EXPECT_EQ(count(GetParam().ended, "parent_alive=0"), 0);
    EXPECT_EQ(x.geometry(old_host).width, 0) << "the old host window is gone";

    // The same target again recreates nothing.
    const ::Window current = host();
    frames(3);
    EXPECT_EQ(host(), current);
}

// Each command runs outside a frame and must have closed the editor by the time it returns. The
// frames afterwards show that the cleared open flag keeps it closed.
TEST_P(ProbeEditorFrames, ClosingCommandsEndTheEditorWhileItsWindowExists) {
    struct Case {
        std::string name;
        std::function<void(DawApp&)> command;
    };
    const std::vector<Case> cases{
        {"remove the track", [](DawApp& a) { remove_selected_track(a); }},
        {"project reset", [](DawApp& a) { reset_project_runtime(a); }},
        {"shutdown",
         [](DawApp& a) {
             // This case clears the flag itself before closing; the other two commands are
             // expected to clear it on their own.
             a.plugin_editors.plugin_ui_open = false;
             close_track_editors(a);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one ending, so the lines of the previous case must not be
        // counted.
        std::filesystem::remove(temp_ / "probe.log");
        // Two tracks: the last track is never removed.
        use_tracks({probe_track(), instrument_track(std::nullopt)});
        open_editor_on(0);
        const ::Window old_host = host();
        c.command(*app);
        EXPECT_EQ(editor(), nullptr);
        EXPECT_FALSE(app->plugin_editors.plugin_ui_open);
        EXPECT_EQ(count(GetParam().ended, "parent_alive=1"), 1);
        EXPECT_EQ(x.geometry(old_host).width, 0) << "the host window is destroyed";
        frames(3);
        EXPECT_EQ(editor(), nullptr) << "nothing reopens it";
    }
}

TEST_P(ProbeEditorFrames, AnEditorHoldingTheLastReferenceEndsItsViewBeforeTheInstanceGoes) {
    use_tracks({probe_track()});
    open_editor_on(0);
    // The track lets go of its instance (its chain was rebuilt) and, as
    // every such change does, hands the engine its new list: the editor is
    // the last holder.
    app->track_runtimes[0].instrument.reset();
    publish_track_list(*app);
    app->plugin_editors.plugin_ui_open = false;
    close_track_editors(*app);
    // The calls are named differently in the two formats, but the rule is the same: the line for
    // the end of the view comes before the line for the end of the instance.
    const std::size_t ended = line_of(GetParam().ended);
    const std::size_t gone = line_of(GetParam().vst3 ? "component.terminate" : "plugin.destroy");
    // Checked first because a destroy call missing from the log would otherwise look like one that
    // came after everything else.
    ASSERT_LT(gone, testing::probe_calls(temp_ / "probe.log").size()) << "the instance went with the editor";
    EXPECT_LT(ended, gone);
}

TEST_P(ProbeEditorFrames, AnInstanceTakenOutOfUseTakesItsEditorAlongAndAShownOneComesBack) {
    use_tracks({probe_track()});
    open_editor_on(0);
    const ::Window old_host = host();
    // Keeps the old instance at hand for the comparison below, after the editor that showed it has
    // gone.
    const SharedPluginInstance old_plugin = clone_shared_plugin(editor()->plugin);
    // Asks the engine at each call, so each use is a real change of rate: from 48000 it gives
    // 44100, from any other rate 48000.
    const auto other_rate = [&] { return engine_sample_rate(*app) == 48000 ? 44100u : 48000u; };
    // Playback starts on a device at another rate: the track's instances are
    // made again and the old ones stopped.
    adopt_stream_format(*app, other_rate(), 512);
    EXPECT_EQ(count(GetParam().ended, "parent_alive=1"), 1) << "the editor ended while its window existed";
    EXPECT_EQ(x.geometry(old_host).width, 0) << "the old host window is gone";
    // The open flag and the target survived the change, so ordinary frames open the editor again,
    // now on the new instance.
    ASSERT_TRUE(frames_until([&] { return editor() != nullptr; })) << app->status_text;
    EXPECT_EQ(editor()->target, PluginEditorTarget::instrument(0));
    ASSERT_TRUE(app->track_runtimes[0].instrument.has_value());
    EXPECT_TRUE(same_shared_plugin(editor()->plugin, *app->track_runtimes[0].instrument))
        << "the editor shows the instance the track plays";
    EXPECT_FALSE(same_shared_plugin(editor()->plugin, old_plugin));

    // A hidden editor closes and stays closed.
    app->plugin_editors.plugin_ui_open = false;
    // This frame turns the cleared flag into a hidden window. The change of rate then closes the
    // hidden editor, and with the flag off no later frame brings it back.
    frame();
    adopt_stream_format(*app, other_rate(), 512);
    EXPECT_EQ(editor(), nullptr);
    frames(3);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(count(GetParam().ended, "parent_alive=0"), 0);
}

TEST_P(ProbeEditorFrames, AWindowDestroyedFromOutsideDropsTheEditorAndItsCallbacksStop) {
    use_tracks({probe_track()});
    open_editor_on(0);
    frames(10);  // timers and descriptors run
    XDestroyWindow(x.display.get(), host());
    // Waits until the server has processed the destruction, so the single frame that follows can
    // already notice it.
    XSync(x.display.get(), False);
    frame();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(app->plugin_editors.plugin_editor_target, std::nullopt);
    EXPECT_FALSE(app->plugin_editors.plugin_ui_open);
    EXPECT_FALSE(app->plugin_editors.plugin_ui_hidden);
    // Counted without looking at parent_alive, because here the window is necessarily gone before
    // the plug-in's editor can be ended.
    EXPECT_EQ(count(GetParam().ended), 1) << "the plug-in's editor still ends";
    // Gives a timer that was left registered at least 80 ms to fire; the probe would log such a
    // call with late=1.
    frames(10);
    EXPECT_EQ(count(GetParam().late_timer, "late=1"), 0);
    EXPECT_EQ(editor(), nullptr) << "not reopened while the Plugin UI window is closed";
}

// Hiding unmaps the host and keeps the editor object, so reopening maps the same window again,
// even when nothing names a target any more.
TEST_P(ProbeEditorFrames, HidingKeepsTheEditorAndNoTargetLeavesItOpen) {
    use_tracks({probe_track()});
    open_editor_on(0);
    const ::Window first = host();
    // The "Plugin UI" window's own close button.
    app->plugin_editors.plugin_ui_open = false;
    frame();
    EXPECT_TRUE(app->plugin_editors.plugin_ui_hidden);
    EXPECT_EQ(x.geometry(first).map_state, IsUnmapped);
    ASSERT_NE(editor(), nullptr);

    // No explicit target and no selection: the open editor stays as it is.
    app->plugin_editors.plugin_editor_target.reset();
    app->selected_track.reset();
    app->plugin_editors.plugin_ui_open = true;
    frames(3);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(host(), first);
    EXPECT_EQ(x.geometry(first).map_state, IsViewable);
}

INSTANTIATE_TEST_SUITE_P(
    BothFormats, ProbeEditorFrames,
    ::testing::Values(ProbeFormat{"Vst3", true, "view.removed", "timer.onTimer"},
                      ProbeFormat{"Clap", false, "gui.destroy", "gui.on_timer"}),
    [](const auto& info) { return info.param.name; });

// ---- failures ----

TEST_F(EditorFrames, FailuresShowTheirTextAndRetryOnlyWhileMeantOpen) {
    // One way for opening to fail. The two switch fields become the values of VELMORA_PROBE_VIEW
    // and VELMORA_PROBE_FAIL, and null leaves the variable unset.
    struct Case {
        std::string name;
        // A function and not a finished track, so the track is built only after the case's
        // environment is in place.
        std::function<Track()> track;
        const char* view_switches;
        const char* gui_switches;
        std::string status;
        bool retried;  // tried again every frame while the Plugin UI window is open
    };
    const std::vector<Case> cases{
        {"no instrument", [] { return instrument_track(std::nullopt); }, nullptr, nullptr,
         "No plugin host for UI", true},
        {"VST3 without a view", [this] { return vst3_probe_track(); }, "no_view", nullptr,
         "Plugin has no UI", true},
        {"VST3 attach refused", [this] { return vst3_probe_track(); }, "refuse_attach", nullptr,
         "VST3 view attach failed", false},
        {"CLAP without X11", [this] { return clap_probe_track(); }, nullptr, "gui_api",
         "CLAP view attach failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(temp_ / "probe.log");
        ScopedEnv view("VELMORA_PROBE_VIEW", c.view_switches ? std::optional<std::string>(c.view_switches) : std::nullopt);
        ScopedEnv gui("VELMORA_PROBE_FAIL", c.gui_switches ? std::optional<std::string>(c.gui_switches) : std::nullopt);
        use_tracks({c.track()});
        request(PluginEditorTarget::instrument(0));
        // Three frames tell the two kinds apart: a case that is retried still has its open flag
        // set, while a refused attach has cleared it.
        frames(3);
        EXPECT_EQ(app->status_text, c.status);
        EXPECT_EQ(editor(), nullptr);
        EXPECT_EQ(app->plugin_editors.plugin_ui_open, c.retried);
        // Closing the Plugin UI window stops the attempts.
        app->plugin_editors.plugin_ui_open = false;
        // A further attempt would write its failure text again, so a status that stays empty shows
        // that none was made.
        app->status_text.clear();
        frames(2);
        EXPECT_EQ(app->status_text, "");
    }
    // Nothing requested and nothing selected.
    app->plugin_editors.plugin_editor_target.reset();
    app->selected_track.reset();
    app->plugin_editors.plugin_ui_open = true;
    // Called directly and not through frame(), so the text comes from this one attempt.
    open_plugin_editor(*app);
    EXPECT_EQ(app->status_text, "No track selected");
}

TEST_F(EditorFrames, AFailedAttachLeavesNoWindowBehind) {
    ScopedEnv view("VELMORA_PROBE_VIEW", std::string("refuse_attach"));
    use_tracks({vst3_probe_track()});
    request(PluginEditorTarget::instrument(0));
    frame();
    EXPECT_EQ(app->status_text, "VST3 view attach failed");
    // Once into the child, once into the host itself.
    EXPECT_EQ(count("view.attached"), 2);
    EXPECT_FALSE(app->plugin_editors.plugin_ui_open) << "a refused attach is tried once per request";
    // Further frames must not add to the two attach calls, since the first failure cleared the
    // open flag.
    frames(3);
    EXPECT_EQ(count("view.attached"), 2);
    std::vector<::Window> hosts;
    // Hosts are direct children of the root, so going through the root's children and comparing
    // the window class finds any that was left over, even though app no longer refers to it.
    for (const ::Window top : x.children_of(DefaultRootWindow(x.display.get()))) {
        if (x.window_class(top) == "VelmoraPluginHost") hosts.push_back(top);
    }
    EXPECT_TRUE(hosts.empty()) << "failed opens destroy their windows";
}

TEST_F(EditorFrames, ABusyVst3InstanceIsNotWaitedFor) {
    use_tracks({vst3_probe_track()});
    // Loads the instance before any editor asks for it, so there is something to lock.
    const std::optional<SharedPluginInstance> plugin = load_track_plugin(*app, 0, 2);
    ASSERT_TRUE(plugin.has_value());
    {
        // The lock is given up only at the end of this block, so a frame that waited for it would
        // never return.
        const LockedElsewhere busy(*plugin);
        request(PluginEditorTarget::instrument(0));
        frame();
        EXPECT_EQ(app->status_text, "Plugin busy; try again");
        EXPECT_EQ(editor(), nullptr);
    }
    // No new request is needed: the open flag is still set, and each frame tries again.
    ASSERT_TRUE(frames_until([&] { return editor() != nullptr; })) << "tried again once the lock is free";
}

// The probe's GUI reports 300x200. When it reports no size, the host falls back to 520x360.
TEST_F(EditorFrames, ClapSizesComeFromTheGuiOrTheDefault) {
    struct Case {
        const char* switches;
        std::pair<int, int> host;
    };
    for (const Case& c : {Case{nullptr, {300, 200}}, Case{"gui_no_size", {520, 360}}}) {
        SCOPED_TRACE(c.switches ? c.switches : "none");
        ScopedEnv gui("VELMORA_PROBE_FAIL", c.switches ? std::optional<std::string>(c.switches) : std::nullopt);
        use_tracks({clap_probe_track()});
        request(PluginEditorTarget::instrument(0));
        ASSERT_TRUE(frames_until([&] { return editor() != nullptr; })) << app->status_text;
        EXPECT_EQ(size_of(host()), c.host);
        // Closes the editor before the next case; otherwise its wait would be satisfied by this
        // case's window and measure the wrong size.
        app->plugin_editors.plugin_ui_open = false;
        close_track_editors(*app);
    }
}

// Inserting at slot 0 moves the editor's effect from 0 to 1, and the open editor and the stored
// target must both follow. Removing slot 1 then takes away the edited effect itself, which closes
// the editor and clears the target.
TEST_F(EditorFrames, EffectEditorsFollowTheirSlotAndCloseWithIt) {
    use_effect_editor(VELMORA_TEST_EDITOR_CLAP);
    request(PluginEditorTarget::effect(0, 0));
    ASSERT_TRUE(frames_until([&] { return editor() != nullptr; })) << app->status_text;
    remap_editor_effect_slots(*app, 0, TrackListChange::inserted(0));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->target, PluginEditorTarget::effect(0, 1));
    EXPECT_EQ(app->plugin_editors.plugin_editor_target, PluginEditorTarget::effect(0, 1));
    remap_editor_effect_slots(*app, 0, TrackListChange::removed(1));
    EXPECT_EQ(editor(), nullptr);
    EXPECT_FALSE(app->plugin_editors.plugin_ui_open);
    EXPECT_EQ(app->plugin_editors.plugin_editor_target, std::nullopt);
}

TEST_F(EditorFrames, AMissingEffectClearedBeforeTheEditorsSlotLeavesItOnItsEffect) {
    Track track = instrument_track(std::nullopt);
    // The two effects are separate copies in their own folders, so deleting one file leaves the
    // effect being edited intact.
    const std::string gone = install_in(VELMORA_TEST_EDITOR_CLAP, "editor_gone");
    track.effects = {testing::effect_slot(gone), testing::effect_slot(install_in(VELMORA_TEST_EDITOR_CLAP, "editor"))};
    use_tracks({track});
    request(PluginEditorTarget::effect(0, 1));
    ASSERT_TRUE(frames_until([&] { return editor() != nullptr; })) << app->status_text;
    const ::Window shown = host();
    // The first effect's file went away: asking for it clears its slot.
    std::filesystem::remove(installed(gone));
    // Resolving the missing effect shortens the list from two to one, so the edited effect moves
    // from slot 1 to slot 0. The editor's target has to change with it, before any frame runs.
    EXPECT_FALSE(resolve_effect_instance(*app, 0, 0, 2).has_value());
    ASSERT_EQ(app->project.tracks[0].effects.size(), 1u);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->target, PluginEditorTarget::effect(0, 0));
    frames(3);
    EXPECT_EQ(host(), shown) << "the same editor stays open";
}

}  // namespace
}  // namespace velmora
