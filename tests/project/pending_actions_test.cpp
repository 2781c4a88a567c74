// The pending project action and the Unsaved Changes prompt: a command that
// replaces the project runs at once on a clean project and waits for the
// prompt's answer on a changed one; the close button goes through the same
// prompt.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/model/track_labels.h"
#include "support/project_fixture.h"
#include "support/scripted_file_picker.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/project_commands/project_new_commands.h"
#include "app/project_commands/template_commands.h"
#include "app/shell/close_request_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScriptedFilePicker;

// Every test starts from the app of the base fixture, with a scripted picker in place of a real
// folder dialog. The test keeps its own pointer to that picker, so it can queue answers and count
// the questions asked.
class PendingActions : public testing::ProjectFixture {
protected:
    PendingActions() { app->file_picker = picker; }

    // A project folder on disk with one track of the given name.
    fs::path project_on_disk(const std::string& name, const std::string& track_name) {
        ProjectState project;
        project.name = name;
        Track track;
        track.name = track_name;
        track.level = 0.8f;
        track.instrument_params = params_named(default_cc_lane_names());
        project.tracks = {track};
        write_project(folder(name), project);
        return folder(name);
    }

    // Saving into this path fails: a component of it is a file.
    std::string unsavable_path() {
        // A plain file stands where a parent folder would be needed, so no folder can be created
        // below it and a save to "blocker/Song" has to fail.
        testing::write_text(folder("blocker"), "not a folder");
        return (folder("blocker") / "Song").string();
    }

    // A new DawApp starts with this six-track demo project, so this tells whether a command has
    // replaced the open project. It says nothing about unsaved changes; those are checked through
    // dirty.
    bool still_demo() const { return app->project.tracks.size() == 6 && app->project.name == "Velmora Demo"; }

    // Both variables point into the temporary folder, so that lookups through them stay away from
    // the user's own music and settings. The folder belongs to the base class and therefore exists
    // before these members are built.
    ScopedEnv music_{"XDG_MUSIC_DIR", (temp_ / "music").string()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (temp_ / "config").string()};
    std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
};

// Asking and running are two steps: the request fills a slot, and the frame step later empties it
// and runs the action. Until that second call the open project must not change.
TEST_F(PendingActions, CleanProjectRunsTheRequestInTheFrameStepWithoutPrompt) {
    app->window.repaint_countdown = 3;
    request_project_action(*app, PendingProjectAction::new_project());
    EXPECT_FALSE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_TRUE(still_demo()) << "the request only waits in its slot";

    run_pending_project_action(*app);
    EXPECT_FALSE(app->unsaved_prompt.pending_project_action);
    EXPECT_EQ(app->project.name, "Untitled Project");
    EXPECT_TRUE(app->window.focus_requested);
    // Running an action raises the countdown to at least 12 frames: 3 becomes 12 here, while the
    // 40 further down stays 40.
    EXPECT_EQ(app->window.repaint_countdown, 12);

    // A longer countdown is kept; an empty slot does nothing.
    app->window.focus_requested = false;
    app->window.repaint_countdown = 40;
    request_project_action(*app, PendingProjectAction::new_project());
    run_pending_project_action(*app);
    EXPECT_EQ(app->window.repaint_countdown, 40);
    app->window.focus_requested = false;
    // The slot was emptied by the run before, so this call must not ask for focus again. That is
    // why the flag is reset just above it.
    run_pending_project_action(*app);
    EXPECT_FALSE(app->window.focus_requested);
}

// With unsaved changes the same request also opens the prompt. The frame step has to leave the
// slot alone while the prompt is open, or the changes would be lost before the user answers.
TEST_F(PendingActions, ChangedProjectOpensThePromptAndTheFrameStepWaits) {
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());
    EXPECT_TRUE(app->unsaved_prompt.show_unsaved_dialog);
    run_pending_project_action(*app);
    EXPECT_TRUE(still_demo());
    EXPECT_EQ(app->unsaved_prompt.pending_project_action, PendingProjectAction::new_project());
    EXPECT_TRUE(app->dirty);
}

// The answer both saves and runs the waiting action; no frame step is called in between.
TEST_F(PendingActions, SaveAndContinueSavesThenRunsTheAction) {
    // The path gives the save a known target, so the file check below can tell that the old
    // project was written before the new one replaced it.
    app->project_path = folder("Current").string();
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());

    unsaved_prompt_save_and_continue(*app);
    EXPECT_TRUE(fs::exists(folder("Current") / "project.json"));
    EXPECT_FALSE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_FALSE(app->unsaved_prompt.pending_project_action);
    EXPECT_EQ(app->project.name, "Untitled Project");
    EXPECT_EQ(app->status_text, "New project");
    EXPECT_FALSE(app->dirty);
    // Only a project command was waiting, so saving must not also confirm an exit.
    EXPECT_FALSE(app->unsaved_prompt.exit_confirmed);
}

// A save that fails counts as no answer: the prompt, the waiting action and the dirty mark all
// stay, so the user can choose again without losing work.
TEST_F(PendingActions, FailedSaveKeepsThePromptOpenWithTheActionWaiting) {
    app->project_path = unsavable_path();
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());

    unsaved_prompt_save_and_continue(*app);
    EXPECT_TRUE(app->status_text.starts_with("Save failed: ")) << app->status_text;
    // The prefix alone is 13 characters, so a longer text means that a reason follows it.
    EXPECT_GT(app->status_text.size(), std::string("Save failed: ").size());
    EXPECT_TRUE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_EQ(app->unsaved_prompt.pending_project_action, PendingProjectAction::new_project());
    EXPECT_TRUE(app->dirty);
    // The prompt is still open, so the frame step must go on waiting even though an answer was
    // tried.
    run_pending_project_action(*app);
    EXPECT_TRUE(still_demo());
}

TEST_F(PendingActions, DiscardRunsTheActionWithoutSaving) {
    // The project has a path it could be saved to, so the missing folder below shows that
    // discarding wrote nothing, not that there was nowhere to write.
    app->project_path = folder("Current").string();
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());

    unsaved_prompt_discard(*app);
    EXPECT_FALSE(fs::exists(folder("Current")));
    EXPECT_FALSE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_FALSE(app->unsaved_prompt.pending_project_action);
    EXPECT_EQ(app->project.name, "Untitled Project");
    // A new project has one track called "Track 1", which sets it apart from the six-track demo.
    ASSERT_EQ(app->project.tracks.size(), 1u);
    EXPECT_EQ(app->project.tracks[0].name, "Track 1");
    EXPECT_EQ(app->status_text, "New project");
    EXPECT_FALSE(app->dirty);
}

TEST_F(PendingActions, CancelDropsTheActionAndKeepsTheChanges) {
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());

    unsaved_prompt_cancel(*app);
    EXPECT_FALSE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_FALSE(app->unsaved_prompt.pending_project_action);
    // Running the frame step after the cancel shows that the action is really gone from its slot
    // and not merely hidden along with the prompt.
    run_pending_project_action(*app);
    EXPECT_TRUE(still_demo());
    EXPECT_TRUE(app->dirty);
}

// The slot holds one action, and the latest request wins. The prompt stays open because the
// changes it guards are the same.
TEST_F(PendingActions, ASecondRequestReplacesTheFirstAndKeepsThePromptOpen) {
    // Its single track is called "Bass" and a new project's is "Track 1", so the track name shows
    // which of the two requests was run.
    const fs::path other = project_on_disk("Other", "Bass");
    mark_dirty(*app);
    request_project_action(*app, PendingProjectAction::new_project());
    request_project_action(*app, PendingProjectAction::open_path(other.string()));
    EXPECT_TRUE(app->unsaved_prompt.show_unsaved_dialog);

    unsaved_prompt_discard(*app);
    EXPECT_EQ(app->project_path, other.string());
    ASSERT_EQ(app->project.tracks.size(), 1u);
    EXPECT_EQ(app->project.tracks[0].name, "Bass");
}

// Discarding permits the loss of changes only if the project is really replaced. When the action
// comes to nothing, the old project is still open and must still count as changed.
TEST_F(PendingActions, DiscardThenCancelledPickerKeepsTheChangesProtected) {
    mark_dirty(*app);
    // The edit time is kept for comparison, since marking the project dirty anew after the
    // cancelled picker could move it.
    const auto edit_time = app->last_edit_time;
    request_project_action(*app, PendingProjectAction::open_dialog());
    unsaved_prompt_discard(*app);  // the picker answers "cancelled"

    // One question shows that the action did run and reached the picker, so the unchanged project
    // comes from the cancelled answer and not from an action that was never started.
    EXPECT_EQ(picker->questions().size(), 1u);
    EXPECT_TRUE(still_demo());
    EXPECT_TRUE(app->dirty);
    EXPECT_EQ(app->last_edit_time, edit_time);
    // So a later replacing command still asks first.
    request_project_action(*app, PendingProjectAction::new_project());
    EXPECT_TRUE(app->unsaved_prompt.show_unsaved_dialog);
}

TEST_F(PendingActions, DiscardThenFailedLoadKeepsTheChangesProtected) {
    mark_dirty(*app);
    // The folder exists but has no project.json, so the load starts and then fails, after the user
    // has already chosen to discard.
    fs::create_directories(folder("Empty"));
    request_project_action(*app, PendingProjectAction::open_path(folder("Empty").string()));
    unsaved_prompt_discard(*app);
    EXPECT_TRUE(app->status_text.starts_with("Open failed: ")) << app->status_text;
    EXPECT_TRUE(still_demo());
    EXPECT_TRUE(app->dirty);
}

// Closing a changed project sets pending_exit and opens the prompt. Save and Discard turn that
// into exit_confirmed, while Cancel clears it. No answer replaces the project, since only the exit
// was waiting.
TEST_F(PendingActions, PendingExitIsConfirmedBySaveOrDiscardAndClearedByCancel) {
    struct Case {
        const char* answer;
        std::function<void(DawApp&)> press;
        bool exits;
    };
    const Case cases[] = {
        {"Save & Continue", [](DawApp& a) { unsaved_prompt_save_and_continue(a); }, true},
        {"Discard", [](DawApp& a) { unsaved_prompt_discard(a); }, true},
        {"Cancel", [](DawApp& a) { unsaved_prompt_cancel(a); }, false},
    };
    for (const Case& c : cases) {
        // Each answer needs a fresh app, because exit_confirmed from the case before would let the
        // next close request through at once.
        app = std::make_unique<DawApp>();
        mark_dirty(*app);
        EXPECT_FALSE(handle_close_request(*app)) << c.answer;
        EXPECT_TRUE(app->unsaved_prompt.pending_exit) << c.answer;
        EXPECT_TRUE(app->unsaved_prompt.show_unsaved_dialog) << c.answer;

        c.press(*app);
        EXPECT_EQ(app->unsaved_prompt.exit_confirmed, c.exits) << c.answer;
        EXPECT_FALSE(app->unsaved_prompt.pending_exit) << c.answer;
        EXPECT_FALSE(app->unsaved_prompt.show_unsaved_dialog) << c.answer;
        EXPECT_TRUE(still_demo()) << c.answer;
        // Once the exit is confirmed the window may close; after a cancel
        // the changes are still there to protect.
        EXPECT_EQ(handle_close_request(*app), c.exits) << c.answer;
    }
}

// A command and an exit can wait on the same prompt. The exit takes precedence, and the command
// must be dropped rather than run on the way out.
TEST_F(PendingActions, ConfirmedExitDropsTheCommandThatWaitedBeforeIt) {
    struct Case {
        const char* answer;
        std::function<void(DawApp&)> press;
    };
    const Case cases[] = {
        {"Save & Continue", [](DawApp& a) { unsaved_prompt_save_and_continue(a); }},
        {"Discard", [](DawApp& a) { unsaved_prompt_discard(a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        app = std::make_unique<DawApp>();
        // The fixture's constructor gave the picker only to the first app, so each new one has to
        // receive it again.
        app->file_picker = picker;
        app->project_path = folder("Current").string();
        mark_dirty(*app);
        // The action that opens a picker is chosen on purpose: if it ran by mistake, the picker
        // would have recorded a question.
        request_project_action(*app, PendingProjectAction::open_dialog());
        EXPECT_FALSE(handle_close_request(*app));

        c.press(*app);
        EXPECT_TRUE(app->unsaved_prompt.exit_confirmed);
        EXPECT_FALSE(app->unsaved_prompt.pending_project_action);
        // A frame may still run after the exit is confirmed, so the emptied slot is tested through
        // the frame step too. The picker is shared by both cases and must have no question after
        // either.
        run_pending_project_action(*app);
        EXPECT_TRUE(picker->questions().empty()) << "no folder picker while the program exits";
        EXPECT_TRUE(still_demo());
    }
}

// If a failed save confirmed the exit, the window would close and the changes would be gone. So
// pending_exit stays set and the prompt stays open for another answer.
TEST_F(PendingActions, FailedSaveOnExitKeepsTheProgramOpen) {
    app->project_path = unsavable_path();
    mark_dirty(*app);
    EXPECT_FALSE(handle_close_request(*app));
    unsaved_prompt_save_and_continue(*app);
    EXPECT_FALSE(app->unsaved_prompt.exit_confirmed);
    EXPECT_TRUE(app->unsaved_prompt.pending_exit);
    EXPECT_TRUE(app->unsaved_prompt.show_unsaved_dialog);
    EXPECT_TRUE(app->status_text.starts_with("Save failed: "));
}

// Calls run_project_action directly, without the slot or the prompt, because only the error text
// of each action matters here. The app is shared by all cases, which works because a failed action
// leaves the demo project open.
TEST_F(PendingActions, FailuresOfEachActionGoToTheStatusLine) {
    fs::create_directories(folder("Empty"));
    struct Case {
        PendingProjectAction action;
        // Empty for the actions that carry their own path and so have no picker answer to wait
        // for.
        std::optional<std::string> picker_answer;
        std::string status_prefix;
    };
    const Case cases[] = {
        {PendingProjectAction::open_dialog(), folder("Empty").string(), "Open failed: "},
        {PendingProjectAction::open_path(folder("Gone").string()), std::nullopt,
         "Open failed: Project folder not found"},
        {PendingProjectAction::import_midi(), folder("missing.mid").string(), "Import failed: "},
        {PendingProjectAction::load_template(folder("Empty").string()), std::nullopt,
         "Template failed: Template project.json missing"},
    };
    for (const Case& c : cases) {
        // Resetting the text keeps a failure message of the case before from satisfying this one.
        app->status_text = "Ready";
        if (c.picker_answer) picker->queue(c.picker_answer);
        run_project_action(*app, c.action);
        EXPECT_TRUE(app->status_text.starts_with(c.status_prefix)) << app->status_text;
        EXPECT_GT(app->status_text.size(), std::string("Open failed: ").size()) << app->status_text;
        EXPECT_TRUE(still_demo()) << c.status_prefix;
    }
}

}  // namespace
}  // namespace velmora
