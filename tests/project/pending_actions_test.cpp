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

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScriptedFilePicker;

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
        testing::write_text(folder("blocker"), "not a folder");
        return (folder("blocker") / "Song").string();
    }

    bool still_demo() const { return app->project.tracks.size() == 6 && app->project.name == "Velmora Demo"; }

    ScopedEnv music_{"XDG_MUSIC_DIR", (temp_ / "music").string()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (temp_ / "config").string()};
    std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
};

TEST_F(PendingActions, CleanProjectRunsTheRequestInTheFrameStepWithoutPrompt) {
    app->repaint_countdown = 3;
    app->request_project_action(PendingProjectAction::new_project());
    EXPECT_FALSE(app->show_unsaved_dialog);
    EXPECT_TRUE(still_demo()) << "the request only waits in its slot";

    app->run_pending_project_action();
    EXPECT_FALSE(app->pending_project_action);
    EXPECT_EQ(app->project.name, "Untitled Project");
    EXPECT_TRUE(app->focus_requested);
    EXPECT_EQ(app->repaint_countdown, 12);

    // A longer countdown is kept; an empty slot does nothing.
    app->focus_requested = false;
    app->repaint_countdown = 40;
    app->request_project_action(PendingProjectAction::new_project());
    app->run_pending_project_action();
    EXPECT_EQ(app->repaint_countdown, 40);
    app->focus_requested = false;
    app->run_pending_project_action();
    EXPECT_FALSE(app->focus_requested);
}

TEST_F(PendingActions, ChangedProjectOpensThePromptAndTheFrameStepWaits) {
    app->mark_dirty();
    app->request_project_action(PendingProjectAction::new_project());
    EXPECT_TRUE(app->show_unsaved_dialog);
    app->run_pending_project_action();
    EXPECT_TRUE(still_demo());
    EXPECT_EQ(app->pending_project_action, PendingProjectAction::new_project());
    EXPECT_TRUE(app->dirty);
}

TEST_F(PendingActions, SaveAndContinueSavesThenRunsTheAction) {
    app->project_path = folder("Current").string();
    app->mark_dirty();
    app->request_project_action(PendingProjectAction::new_project());

    app->unsaved_prompt_save_and_continue();
    EXPECT_TRUE(fs::exists(folder("Current") / "project.json"));
    EXPECT_FALSE(app->show_unsaved_dialog);
    EXPECT_FALSE(app->pending_project_action);
    EXPECT_EQ(app->project.name, "Untitled Project");
    EXPECT_EQ(app->status_text, "New project");
    EXPECT_FALSE(app->dirty);
    EXPECT_FALSE(app->exit_confirmed);
}

TEST_F(PendingActions, FailedSaveKeepsThePromptOpenWithTheActionWaiting) {
    app->project_path = unsavable_path();
    app->mark_dirty();
    app->request_project_action(PendingProjectAction::new_project());

    app->unsaved_prompt_save_and_continue();
    EXPECT_TRUE(app->status_text.starts_with("Save failed: ")) << app->status_text;
    EXPECT_GT(app->status_text.size(), std::string("Save failed: ").size());
    EXPECT_TRUE(app->show_unsaved_dialog);
    EXPECT_EQ(app->pending_project_action, PendingProjectAction::new_project());
    EXPECT_TRUE(app->dirty);
    app->run_pending_project_action();
    EXPECT_TRUE(still_demo());
}

TEST_F(PendingActions, DiscardRunsTheActionWithoutSaving) {
    app->project_path = folder("Current").string();
    app->mark_dirty();
    app->request_project_action(PendingProjectAction::new_project());

    app->unsaved_prompt_discard();
    EXPECT_FALSE(fs::exists(folder("Current")));
    EXPECT_FALSE(app->show_unsaved_dialog);
    EXPECT_FALSE(app->pending_project_action);
    EXPECT_EQ(app->project.name, "Untitled Project");
    ASSERT_EQ(app->project.tracks.size(), 1u);
    EXPECT_EQ(app->project.tracks[0].name, "Track 1");
    EXPECT_EQ(app->status_text, "New project");
    EXPECT_FALSE(app->dirty);
}

TEST_F(PendingActions, CancelDropsTheActionAndKeepsTheChanges) {
    app->mark_dirty();
    app->request_project_action(PendingProjectAction::new_project());

    app->unsaved_prompt_cancel();
    EXPECT_FALSE(app->show_unsaved_dialog);
    EXPECT_FALSE(app->pending_project_action);
    app->run_pending_project_action();
    EXPECT_TRUE(still_demo());
    EXPECT_TRUE(app->dirty);
}

TEST_F(PendingActions, ASecondRequestReplacesTheFirstAndKeepsThePromptOpen) {
    const fs::path other = project_on_disk("Other", "Bass");
    app->mark_dirty();
    app->request_project_action(PendingProjectAction::new_project());
    app->request_project_action(PendingProjectAction::open_path(other.string()));
    EXPECT_TRUE(app->show_unsaved_dialog);

    app->unsaved_prompt_discard();
    EXPECT_EQ(app->project_path, other.string());
    ASSERT_EQ(app->project.tracks.size(), 1u);
    EXPECT_EQ(app->project.tracks[0].name, "Bass");
}

TEST_F(PendingActions, DiscardThenCancelledPickerKeepsTheChangesProtected) {
    app->mark_dirty();
    const auto edit_time = app->last_edit_time;
    app->request_project_action(PendingProjectAction::open_dialog());
    app->unsaved_prompt_discard();  // the picker answers "cancelled"

    EXPECT_EQ(picker->questions().size(), 1u);
    EXPECT_TRUE(still_demo());
    EXPECT_TRUE(app->dirty);
    EXPECT_EQ(app->last_edit_time, edit_time);
    // So a later replacing command still asks first.
    app->request_project_action(PendingProjectAction::new_project());
    EXPECT_TRUE(app->show_unsaved_dialog);
}

TEST_F(PendingActions, DiscardThenFailedLoadKeepsTheChangesProtected) {
    app->mark_dirty();
    fs::create_directories(folder("Empty"));
    app->request_project_action(PendingProjectAction::open_path(folder("Empty").string()));
    app->unsaved_prompt_discard();
    EXPECT_TRUE(app->status_text.starts_with("Open failed: ")) << app->status_text;
    EXPECT_TRUE(still_demo());
    EXPECT_TRUE(app->dirty);
}

TEST_F(PendingActions, PendingExitIsConfirmedBySaveOrDiscardAndClearedByCancel) {
    struct Case {
        const char* answer;
        std::function<void(DawApp&)> press;
        bool exits;
    };
    const Case cases[] = {
        {"Save & Continue", [](DawApp& a) { a.unsaved_prompt_save_and_continue(); }, true},
        {"Discard", [](DawApp& a) { a.unsaved_prompt_discard(); }, true},
        {"Cancel", [](DawApp& a) { a.unsaved_prompt_cancel(); }, false},
    };
    for (const Case& c : cases) {
        app = std::make_unique<DawApp>();
        app->mark_dirty();
        EXPECT_FALSE(app->handle_close_request()) << c.answer;
        EXPECT_TRUE(app->pending_exit) << c.answer;
        EXPECT_TRUE(app->show_unsaved_dialog) << c.answer;

        c.press(*app);
        EXPECT_EQ(app->exit_confirmed, c.exits) << c.answer;
        EXPECT_FALSE(app->pending_exit) << c.answer;
        EXPECT_FALSE(app->show_unsaved_dialog) << c.answer;
        EXPECT_TRUE(still_demo()) << c.answer;
        // Once the exit is confirmed the window may close; after a cancel
        // the changes are still there to protect.
        EXPECT_EQ(app->handle_close_request(), c.exits) << c.answer;
    }
}

TEST_F(PendingActions, ConfirmedExitDropsTheCommandThatWaitedBeforeIt) {
    struct Case {
        const char* answer;
        std::function<void(DawApp&)> press;
    };
    const Case cases[] = {
        {"Save & Continue", [](DawApp& a) { a.unsaved_prompt_save_and_continue(); }},
        {"Discard", [](DawApp& a) { a.unsaved_prompt_discard(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        app = std::make_unique<DawApp>();
        app->file_picker = picker;
        app->project_path = folder("Current").string();
        app->mark_dirty();
        app->request_project_action(PendingProjectAction::open_dialog());
        EXPECT_FALSE(app->handle_close_request());

        c.press(*app);
        EXPECT_TRUE(app->exit_confirmed);
        EXPECT_FALSE(app->pending_project_action);
        app->run_pending_project_action();
        EXPECT_TRUE(picker->questions().empty()) << "no folder picker while the program exits";
        EXPECT_TRUE(still_demo());
    }
}

TEST_F(PendingActions, FailedSaveOnExitKeepsTheProgramOpen) {
    app->project_path = unsavable_path();
    app->mark_dirty();
    EXPECT_FALSE(app->handle_close_request());
    app->unsaved_prompt_save_and_continue();
    EXPECT_FALSE(app->exit_confirmed);
    EXPECT_TRUE(app->pending_exit);
    EXPECT_TRUE(app->show_unsaved_dialog);
    EXPECT_TRUE(app->status_text.starts_with("Save failed: "));
}

TEST_F(PendingActions, FailuresOfEachActionGoToTheStatusLine) {
    fs::create_directories(folder("Empty"));
    struct Case {
        PendingProjectAction action;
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
        app->status_text = "Ready";
        if (c.picker_answer) picker->queue(c.picker_answer);
        app->run_project_action(c.action);
        EXPECT_TRUE(app->status_text.starts_with(c.status_prefix)) << app->status_text;
        EXPECT_GT(app->status_text.size(), std::string("Open failed: ").size()) << app->status_text;
        EXPECT_TRUE(still_demo()) << c.status_prefix;
    }
}

}  // namespace
}  // namespace velmora
