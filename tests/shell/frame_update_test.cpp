// The per-frame bookkeeping without a window: the window's state turned into
// maximise, focus and repaint requests; edits from plug-in editors copied
// into the tracks (with the real test synth); the steps after drawing; and
// the panels laid out in a frame built without OpenGL.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/plugins/clap/clap_instance.h"
#include "app/plugins/vst3/vst3_instance.h"
#include "app/shell/main_frame_view.h"
#include "live/instrument_fixture.h"
#include "support/headless_imgui.h"
#include "support/plugin_locks_held.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/shell/daw_app_commands.h"
#include "app/shell/frame_update_commands.h"

namespace velmora {
namespace {

// The application in a sandbox (settings, home and plug-in folders of its own).
using FrameWindowState = testing::InstrumentFixture;
using PianoRollFocus = testing::InstrumentFixture;

// ---- window state ----

struct WindowStep {
    // Only labels the failing row through SCOPED_TRACE.
    const char* what;
    // No value means no rectangle is known, which is not the same as an all-zero one. Going from
    // nullopt to {0, 0, 0, 0} counts as a change and repaints, but it does not maximise.
    std::optional<WindowRect> rect;
    bool maximized;
    // The last of the inputs, copied into app.window before the report is applied. The three
    // fields after it are the requests expected back.
    bool focus_requested;
    bool maximize;
    bool focus;
    bool repaint;
};

// The rows share one app and run in order, each compared with what the row before left behind. The
// fourth row expects no maximise only because the third already used up the pending one, so rows
// cannot be moved or dropped on their own.
TEST_F(FrameWindowState, OpensMaximisedOnceItHasASizeAndRepaintsOnlyOnChanges) {
    const WindowRect first{10, 20, 1280, 800};
    const WindowRect full{0, 0, 1600, 1000};
    const WindowStep steps[] = {
        {"no rectangle yet", std::nullopt, false, false, false, false, false},
        {"an empty rectangle is no size", WindowRect{0, 0, 0, 0}, false, false, false, false, true},
        {"a size: maximise", first, false, false, true, false, true},
        {"the maximise has not landed: asked once only", first, false, false, false, false, false},
        {"maximised and resized", full, true, false, false, false, true},
        {"nothing changed", full, true, false, false, false, false},
        {"focus asked for", full, true, true, false, true, true},
        {"restored to the first size", first, false, false, false, false, true},
    };
    DawApp& app = *this->app;
    for (const WindowStep& step : steps) {
        SCOPED_TRACE(step.what);
        // Set again for each row because applying the report clears it. In the "focus asked for"
        // row the rectangle has not changed, so its repaint comes from the focus request alone.
        app.window.focus_requested = step.focus_requested;
        // A fresh object per row, so a request from an earlier row cannot pass for one made by
        // this row.
        FrameRequests requests;
        apply_window_report(app, WindowReport{step.rect, step.maximized}, requests);
        EXPECT_EQ(requests.maximize, step.maximize);
        EXPECT_EQ(requests.focus, step.focus);
        EXPECT_EQ(requests.repaint, step.repaint);
        EXPECT_FALSE(app.window.focus_requested);
        // The rectangle is remembered even when it is missing or empty, since the next report is
        // compared with it.
        EXPECT_EQ(app.window.last_window_rect, step.rect);
        EXPECT_EQ(app.window.last_maximized, step.maximized);
    }
    EXPECT_TRUE(app.window.window_ready);
    EXPECT_FALSE(app.window.start_maximized_pending);
}

// The first report already says maximised, so the window becomes ready without a maximise request.
// Compare the third row above, where the same first size arrives unmaximised and does ask.
TEST_F(FrameWindowState, AWindowMaximisedFromTheStartIsNotAskedAgain) {
    DawApp& app = *this->app;
    FrameRequests requests;
    apply_window_report(app, WindowReport{WindowRect{0, 0, 1600, 1000}, true}, requests);
    EXPECT_FALSE(requests.maximize);
    EXPECT_TRUE(app.window.window_ready);
}

TEST_F(FrameWindowState, TheRepaintCountdownKeepsFramesComingUntilItRunsOut) {
    DawApp& app = *this->app;
    const WindowReport steady{WindowRect{0, 0, 800, 600}, true};
    FrameRequests settle;
    // The first report is a change by itself and would ask for a repaint. Taking it here leaves
    // the countdown as the only reason for repaints in the loop.
    apply_window_report(app, steady, settle);
    // Set after the settling report, so that report cannot use any of it up. The loop then goes 2
    // to 1 to 0 with a repaint in the first two frames, and the third finds 0 and asks for
    // nothing.
    app.window.repaint_countdown = 2;
    std::vector<bool> repaints;
    for (int frame = 0; frame < 3; ++frame) {
        FrameRequests requests;
        apply_window_report(app, steady, requests);
        repaints.push_back(requests.repaint);
    }
    EXPECT_EQ(repaints, (std::vector<bool>{true, true, false}));
    // Three frames against a countdown of two: it stops at zero and does not go negative.
    EXPECT_EQ(app.window.repaint_countdown, 0);
}

// ---- after drawing ----

class FrameFinish : public testing::InstrumentFixture {};

TEST_F(FrameFinish, AnIdleFrameAsksForNothing) {
    FrameRequests requests;
    finish_frame(*app, requests);
    EXPECT_FALSE(requests.repaint);
    EXPECT_FALSE(requests.close);
}

TEST_F(FrameFinish, PlayingAndARunningRenderKeepFramesComingAFinishedOneDoesNot) {
    FrameRequests playing;
    app->live.playing = true;
    finish_frame(*app, playing);
    EXPECT_TRUE(playing.repaint);
    // Playback is switched off again so that the next repaint can only come from the render job.
    app->live.playing = false;

    // A job handle as created is not finished yet, and that is enough to count as running; no
    // render thread is needed here.
    app->export_dialog.render_job = std::make_shared<RenderJobHandle>();
    FrameRequests rendering;
    finish_frame(*app, rendering);
    EXPECT_TRUE(rendering.repaint);

    // Nobody collected it (the Export window was closed): it shows nothing new.
    app->export_dialog.render_job->finished = true;
    // A new object is needed, because the one above already has repaint set.
    FrameRequests finished;
    finish_frame(*app, finished);
    EXPECT_FALSE(finished.repaint);
}

TEST_F(FrameFinish, TheWaitingProjectActionRunsOnceThePromptClosesWithFocusAndRepaints) {
    // Unsaved changes are what make the request below wait behind the prompt, as the assertion on
    // the dialog confirms.
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());
    ASSERT_TRUE(app->unsaved_prompt.show_unsaved_dialog);

    FrameRequests prompt_open;
    finish_frame(*app, prompt_open);
    // While the dialog is open the action stays stored, and finish_frame neither runs it nor asks
    // for a repaint or focus.
    EXPECT_TRUE(app->unsaved_prompt.pending_project_action);
    EXPECT_FALSE(prompt_open.repaint);
    EXPECT_FALSE(app->window.focus_requested);

    // The action is still stored when the dialog closes, and that pair of states is what lets the
    // next finish_frame run it.
    app->unsaved_prompt.show_unsaved_dialog = false;  // the prompt's Discard
    FrameRequests after;
    finish_frame(*app, after);
    EXPECT_FALSE(app->unsaved_prompt.pending_project_action);
    // The default name shows that the new project was really made, not just that the pending
    // action was dropped.
    EXPECT_EQ(app->project.name, "Untitled Project");
    EXPECT_TRUE(after.repaint);
    EXPECT_TRUE(app->window.focus_requested);
    // Checked as a lower limit, so a longer run of repaints after the switch also passes.
    EXPECT_GE(app->window.repaint_countdown, 12);
}

TEST_F(FrameFinish, AConfirmedExitClosesTheWindowOnce) {
    app->unsaved_prompt.exit_confirmed = true;
    FrameRequests requests;
    finish_frame(*app, requests);
    EXPECT_TRUE(requests.close);
    // The flag is cleared as the request is made, so a further frame does not ask to close again.
    EXPECT_FALSE(app->unsaved_prompt.exit_confirmed);
}

TEST_F(FrameFinish, TheNextTimedStepIsTheEarlierOfResumeAndAutosave) {
    const auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The clock always returns the same captured time, which lets the due times below be compared
    // exactly.
    app->clock = [now] { return now; };
    EXPECT_FALSE(next_timed_step(*app)) << "clean, nothing deferred";

    app->settings.autosave_minutes = 2;
    mark_dirty(*app);
    // The autosave time counts from the last edit. Fixing the edit at now makes it due at now plus
    // two minutes.
    app->last_edit_time = now;
    EXPECT_EQ(next_timed_step(*app), now + std::chrono::minutes(2));
    // Three seconds is earlier than the 120 seconds left until autosave, so the resume time wins
    // although autosave is still due.
    app->live.resume_at = now + std::chrono::seconds(3);
    EXPECT_EQ(next_timed_step(*app), now + std::chrono::seconds(3));

    // The project is still dirty here, so it is the zero minutes that removes the autosave step.
    app->settings.autosave_minutes = 0;
    app->live.resume_at.reset();
    EXPECT_FALSE(next_timed_step(*app)) << "autosave off";
}

// ---- edits made in plug-in editors ----

class PluginEditorEdits : public testing::InstrumentFixture {
protected:
    static constexpr double kRate = 48000.0;

    // Track 0 plays the VST3 test synth behind a lock the test can hold; the
    // track stores the synth's ids, with values for the first one only.
    void synth_on_track_0() {
        auto loaded = Vst3Instance::load(VELMORA_TEST_SYNTH_VST3, kRate, 512, 2, 0);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        std::unique_ptr<PluginInstance> synth = std::move(loaded.value());
        const std::vector<PluginParamInfo> params = synth->list_params();
        // The next lines read the first two entries, so the synth has to offer at least two
        // parameters.
        ASSERT_GE(params.size(), 2u);
        level = params[0].id;
        second = params[1].id;
        // The parameter list was read before this line because the synth pointer is moved away
        // here. From now on the instance is reached through held.
        held = testing::holdable(std::move(synth));
        Track track = instrument_track("synths/VelmoraTestSynth/VelmoraTestSynth.vst3");
        // The ids come from the synth itself, so edits made on the instance find their stored
        // entry. The second has no value yet, which lets a test see an edit fill it in.
        track.instrument_params = {{"Level", level, 0.5f}, {"Second", second, std::nullopt}};
        use_tracks({track});
        // Comes after use_tracks, since the runtime at index 0 must exist and belong to this
        // track. The runtime and the test then refer to the same instance, so an edit made through
        // held is what the pull finds.
        app->track_runtimes[0].instrument = held->instance;
    }

    // A reference into the project, so each call shows the values as they are after the latest
    // pull.
    const std::vector<StoredParam>& stored() const { return app->project.tracks[0].instrument_params; }

    // Empty until synth_on_track_0 has loaded the synth, so a test calls that first.
    std::optional<testing::HeldPlugin> held;
    std::uint32_t level = 0;
    std::uint32_t second = 0;
};

TEST_F(PluginEditorEdits, TwoEditsInOneFrameLeaveTheLaterValueNoChangeMarked) {
    synth_on_track_0();
    set_shared_plugin_param(held->instance, second, 0.25);
    // The second write to the same parameter replaces the first before anything is pulled: 0.25 is
    // never stored, 0.75 is. These values are exact in binary, so the float comparisons below need
    // no tolerance.
    set_shared_plugin_param(held->instance, second, 0.75);
    pull_plugin_param_edits(*app);

    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(stored()[0].value, 0.5f);
    EXPECT_EQ(stored()[1].value, 0.75f);
    // The pull also records the edit as the last one made, with the parameter's id and its new
    // value.
    EXPECT_EQ(app->parameters.last_param_edit, (ParamEditValue{second, 0.75f}));
    // Pulled edits go straight into the track: the project is not marked as changed and no undo
    // step is added.
    EXPECT_FALSE(app->dirty);
    EXPECT_TRUE(app->history.undo_stack.empty());

    // Taken once: a later frame without edits changes nothing.
    app->project.tracks[0].instrument_params[1].value = 0.1f;
    // If the edit were still waiting in the instance, this pull would put 0.75 back over the 0.1
    // written by hand.
    pull_plugin_param_edits(*app);
    EXPECT_EQ(stored()[1].value, 0.1f);
}

TEST_F(PluginEditorEdits, AnIdTheTrackDoesNotStoreIsDropped) {
    synth_on_track_0();
    // The entry for the second parameter is left out, so the edit below has nowhere to go.
    const std::vector<StoredParam> before = {{"Level", level, 0.5f}};
    app->project.tracks[0].instrument_params = before;
    set_shared_plugin_param(held->instance, second, 0.75);
    pull_plugin_param_edits(*app);
    // Comparing the whole list catches both an entry added for the unknown id and a changed value
    // for the known one.
    EXPECT_EQ(stored(), before);
}

TEST_F(PluginEditorEdits, ABusyInstanceIsPolledAgainInALaterFrame) {
    synth_on_track_0();
    set_shared_plugin_param(held->instance, level, 0.875);
    {
        const std::vector<testing::HeldPlugin> busy = {*held};
        // Held until the end of this block, after the pull has returned. A pull that waited for
        // the instance's lock would therefore never come back, so it has to skip the busy
        // instance.
        testing::EveryPluginLockHeld lock(busy);
        pull_plugin_param_edits(*app);
        EXPECT_EQ(stored()[0].value, 0.5f);
    }
    // The edit was not lost while the instance was busy: the first pull after the release stores
    // 0.875.
    pull_plugin_param_edits(*app);
    EXPECT_EQ(stored()[0].value, 0.875f);
}

TEST_F(PluginEditorEdits, ClapInstrumentsAndTracksWithoutInstancesAreSkipped) {
    auto loaded = ClapInstance::load(VELMORA_TEST_SYNTH_CLAP, "org.velmora.tests.synth", kRate, 512, 0, 2);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    std::unique_ptr<PluginInstance> synth = std::move(loaded.value());
    const std::vector<PluginParamInfo> params = synth->list_params();
    ASSERT_FALSE(params.empty());
    Track clap = instrument_track("synths/VelmoraTestSynth/VelmoraTestSynth.clap");
    clap.instrument_params = {{"Level", params[0].id, 0.5f}};
    // Track 0 has no instrument instance and track 1 has a CLAP one, so a single pull goes past
    // both kinds.
    use_tracks({Track{}, clap});
    app->track_runtimes[1].instrument = SharedPluginInstance(std::move(synth));
    set_shared_plugin_param(*app->track_runtimes[1].instrument, params[0].id, 0.25);

    pull_plugin_param_edits(*app);
    // The instance was set to 0.25, yet the stored value keeps its 0.5, because edits are not
    // pulled from CLAP instruments.
    EXPECT_EQ(app->project.tracks[1].instrument_params[0].value, 0.5f);
}

// ---- the pointer over the piano roll ----

TEST_F(PianoRollFocus, OnlyThePianoRollViewsWithTheirRectangleUnderThePointerTakeIt) {
    // The numbers are two corners, not a corner and a size: with a width of 500 the right edge
    // would lie at 600, and the case at x = 500 would be inside.
    const CanvasRect roll{100.0f, 50.0f, 500.0f, 350.0f};
    struct Case {
        CentralView view;
        std::optional<CanvasRect> rect;
        // No value stands for no pointer position at all, which never gives focus.
        std::optional<std::pair<float, float>> pointer;
        bool focus;
    };
    // The first rows fix the edges: the top left corner (100, 50) belongs to the rectangle and x =
    // 500 does not. The last three rows repeat a point that is inside, so only the view can refuse
    // it.
    const Case cases[] = {
        {CentralView::PianoRoll, roll, std::pair(150.0f, 60.0f), true},
        {CentralView::Parameters, roll, std::pair(100.0f, 50.0f), true},
        {CentralView::PianoRoll, roll, std::pair(500.0f, 60.0f), false},  // right edge
        {CentralView::PianoRoll, roll, std::nullopt, false},
        {CentralView::PianoRoll, std::nullopt, std::pair(150.0f, 60.0f), false},
        {CentralView::Arranger, roll, std::pair(150.0f, 60.0f), false},
        {CentralView::NodeEditor, roll, std::pair(150.0f, 60.0f), false},
        {CentralView::Performance, roll, std::pair(150.0f, 60.0f), false},
    };
    DawApp& app = *this->app;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(central_view_label(c.view)));
        app.window.central_view = c.view;
        app.piano_roll.piano_roll_rect = c.rect;
        // Starts from the opposite of the expected answer, so an update that left the flag alone
        // would fail in every row.
        app.piano_roll.piano_roll_hovered = !c.focus;
        update_piano_roll_hovered(app, c.pointer);
        EXPECT_EQ(app.piano_roll.piano_roll_hovered, c.focus);
    }
}

// ---- the panels, in frames built without OpenGL ----

class FramePanels : public testing::InstrumentFixture {
protected:
    static constexpr float kWidth = 1600.0f;
    static constexpr float kHeight = 1000.0f;

    // Frames enough for the auto-sized top panels to settle.
    void frames(int count = 3) {
        for (int i = 0; i < count; ++i) imgui.frame([&] { draw_main_frame(*app); });
    }

    // Pairs can be compared and printed by EXPECT_EQ, so both coordinates are checked at once.
    static std::pair<float, float> at(ImVec2 point) { return {point.x, point.y}; }

    static ImRect panel(const char* name) {
        // ImGui keeps a window's record after it stops being drawn, so finding the name is not
        // enough. Active tells whether the latest frame drew it, and a hidden panel gives the -1
        // rectangle instead of its old place.
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window != nullptr && window->Active ? window->Rect() : ImRect(-1, -1, -1, -1);
    }

    testing::HeadlessImGui imgui{ImVec2(kWidth, kHeight)};
};

TEST_F(FramePanels, TopPanelsStackAndSidePanelsTakeTheirWidthsAroundTheCentralView) {
    app->info_windows.show_project_info = true;
    // Positions are only read after these frames, because the panels below start where the
    // auto-sized top panels end.
    frames();
    const ImRect menu = panel(kMenuBarPanel);
    const ImRect tabs = panel(kViewTabsPanel);
    const ImRect toolbar = panel(kToolbarPanel);
    EXPECT_EQ(menu.Min.y, 0.0f);
    EXPECT_EQ(tabs.Min.y, menu.Max.y);
    EXPECT_EQ(toolbar.Min.y, tabs.Max.y);
    for (const ImRect& top : {menu, tabs, toolbar}) EXPECT_EQ(top.GetWidth(), kWidth);

    const ImRect browser = panel(kProjectBrowserPanel);
    const ImRect mixer = panel(kMixerPanel);
    const ImRect info = panel(kInfoPanel);
    const ImRect central = panel(kCentralPanel);
    EXPECT_EQ(at(browser.Min), at(ImVec2(0.0f, toolbar.Max.y)));
    EXPECT_EQ(browser.GetWidth(), 220.0f);
    EXPECT_EQ(at(mixer.Max), at(ImVec2(kWidth, kHeight)));
    EXPECT_EQ(mixer.GetWidth(), 200.0f);
    // Across the 1600 pixels: the browser takes 0 to 220, the central view 220 to 1140, the info
    // panel 1140 to 1400 and the mixer 1400 to 1600.
    EXPECT_EQ(info.Max.x, mixer.Min.x) << "the mixer is outermost";
    EXPECT_EQ(info.GetWidth(), 260.0f);
    EXPECT_EQ(at(central.Min), at(ImVec2(browser.Max.x, toolbar.Max.y)));
    EXPECT_EQ(at(central.Max), at(ImVec2(info.Min.x, kHeight)));

    // Hidden panels give their room to the central view.
    app->window.show_sidebar = false;
    app->window.show_mixer = false;
    app->info_windows.show_project_info = false;
    app->window.show_transport = false;
    frames();
    // Without the transport there is no toolbar, so the central view starts right under the tabs.
    EXPECT_EQ(at(panel(kCentralPanel).Min), at(ImVec2(0.0f, tabs.Max.y)));
    EXPECT_EQ(at(panel(kCentralPanel).Max), at(ImVec2(kWidth, kHeight)));
    // The -1 is the marker panel() returns for a window that was not drawn.
    EXPECT_EQ(panel(kToolbarPanel).Min.x, -1.0f);
}

// Drags the splitter grabbed at x by dx, over a few frames.
struct SplitterDrag {
    const char* panel;
    // Screen position of the splitter, which depends on the width the drag before it left behind.
    float grab_x;
    float dx;
    // Expected panel width once the button is released.
    float width;
};

TEST_F(FramePanels, DraggingASplitterResizesItsPanelWithinTheLimits) {
    // The browser is 220 wide, so x = 217 grabs just inside its right edge and 80 more gives 300.
    // The mixer starts at 1400, so x = 1402 moved by -100 gives 300 as well. The other drags ask
    // for more than the limits allow and stop there. Each grab point follows from the width before
    // it, so a changed limit or default width means new grab points.
    const SplitterDrag drags[] = {
        {kProjectBrowserPanel, 217.0f, 80.0f, 300.0f},
        {kProjectBrowserPanel, 297.0f, -400.0f, kSidePanelMinWidth},
        {kMixerPanel, 1402.0f, -100.0f, 300.0f},
        {kMixerPanel, 1302.0f, -200.0f, kMixerPanelMaxWidth},
        {kMixerPanel, 1252.0f, 300.0f, kMixerPanelMinWidth},
    };
    frames();
    // Halfway down the central view, which is beside the side panels and clear of the top ones.
    const float y = panel(kCentralPanel).GetCenter().y;
    for (const SplitterDrag& drag : drags) {
        SCOPED_TRACE(std::string(drag.panel) + " by " + std::to_string(drag.dx));
        ImGuiIO& io = imgui.io();
        io.MousePos = ImVec2(drag.grab_x, y);
        // A frame with the pointer resting on the splitter comes before the press, since ImGui
        // gives a press to the item it already sees as hovered.
        frames(1);
        io.MouseDown[0] = true;
        frames(1);
        io.MousePos.x += drag.dx;
        frames(1);
        io.MouseDown[0] = false;
        // The release is handled in the first frame, and the second lets the final width reach the
        // panel's window.
        frames(2);
        EXPECT_EQ(panel(drag.panel).GetWidth(), drag.width);
    }
}

TEST_F(FramePanels, AnotherViewResetsTheArrangerTimeButKeepsItsMaximum) {
    app->arranger_input.arranger_ms = 7.0f;
    // Far above any real frame, so the arranger's own time never raises it.
    app->arranger_input.arranger_max_ms = 1e6f;
    app->window.central_view = CentralView::PianoRoll;
    // One frame of another view is enough to reset the time set by hand above.
    frames(1);
    EXPECT_EQ(app->arranger_input.arranger_ms, 0.0f);
    EXPECT_EQ(app->arranger_input.arranger_max_ms, 1e6f);

    app->window.central_view = CentralView::Arranger;
    frames(1);
    // Drawing the arranger measures a new time, which shows that the zero came from the other view
    // and not from a timer that never runs.
    EXPECT_GT(app->arranger_input.arranger_ms, 0.0f);
    EXPECT_EQ(app->arranger_input.arranger_max_ms, 1e6f);
}

}  // namespace
}  // namespace velmora
