// Open Project through the folder picker and by path (the recent list), and
// what a folder that has vanished does to the recent list.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/model/track_labels.h"
#include "app/model/json_codec.h"
#include "support/project_fixture.h"
#include "support/scripted_file_picker.h"
#include "app/project_commands/autosave_commands.h"
#include "app/project_commands/pending_action_commands.h"
#include "app/project_commands/project_open_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScriptedFilePicker;

// Opens projects through the picker, by path and through the pending-action calls, then checks the
// app and the recent list. Answers queued in the scripted picker stand for the user's choice, and
// an empty queue stands for a cancelled dialog. Settings are checked both in memory and, where
// they must have been saved, by reading the file back. Projects to open are written below the
// fixture's temporary folder first.
class OpenCommands : public testing::ProjectFixture {
protected:
    OpenCommands() { app->file_picker = picker; }


    SettingsState settings_on_disk() const {
        auto parsed = json::from_json<SettingsState>(testing::read_text(app->settings_file()));
        EXPECT_TRUE(parsed.ok());
        // A failed parse gives default settings instead of reading a result that is not there.
        // EXPECT has already recorded the failure, and the test carries on.
        return parsed.ok() ? *parsed : SettingsState{};
    }

    ScopedEnv music_{"XDG_MUSIC_DIR", (temp_ / "music").string()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (temp_ / "config").string()};
    std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
};

TEST_F(OpenCommands, CancelledPickerChangesNothing) {
    mark_dirty(*app);
    app->status_text = "before";
    app->settings.recent_projects = {"/songs/a"};

    EXPECT_TRUE(open_project_dialog(*app).ok());
    // Shows that the dialog was really asked. Without this, a command that returned early would
    // pass the checks below.
    ASSERT_EQ(picker->questions().size(), 1u);
    EXPECT_EQ(picker->questions()[0].kind, ScriptedFilePicker::Kind::Folder);
    // Six is the track count of the project the fixture starts with, so a replacement by the
    // one-track project would show.
    EXPECT_EQ(app->project.tracks.size(), 6u);
    EXPECT_EQ(app->project_path, "");
    EXPECT_EQ(app->status_text, "before");
    EXPECT_TRUE(app->dirty);
    EXPECT_EQ(app->settings.recent_projects, std::vector<std::string>{"/songs/a"});
}

TEST_F(OpenCommands, ChosenFolderIsLoaded) {
    const fs::path song = one_track_project_on_disk("Song");
    picker->queue(song.string());

    ASSERT_TRUE(open_project_dialog(*app).ok());
    EXPECT_EQ(app->project_path, song.string());
    EXPECT_EQ(app->project.name, "Song");
    ASSERT_EQ(app->project.tracks.size(), 1u);
    EXPECT_EQ(app->project.tracks[0].name, "Loaded");
    // The newest project goes to the front of the recent list.
    EXPECT_EQ(app->settings.recent_projects.front(), song.string());
    EXPECT_EQ(app->status_text, "Loaded " + song.string());
    EXPECT_FALSE(app->dirty);
}

TEST_F(OpenCommands, OpenPathOfAnExistingFolderLoadsIt) {
    const fs::path song = one_track_project_on_disk("Song");
    // The app has no unsaved changes here, so no answer to the unsaved prompt is needed between
    // the request and the run.
    request_project_action(*app, PendingProjectAction::open_path(song.string()));
    run_pending_project_action(*app);
    EXPECT_EQ(app->project_path, song.string());
    EXPECT_EQ(app->settings.recent_projects.front(), song.string());
}

TEST_F(OpenCommands, OpenPathOfAVanishedFolderForgetsItAndSavesTheSettings) {
    const fs::path kept = one_track_project_on_disk("Kept");
    const std::string gone = (temp_ / "Songs/Gone").string();
    const std::string gone_other_case = (temp_ / "SONGS/gone").string();
    // Linux names are case-sensitive: a folder that differs only in case and
    // exists is another project and stays listed.
    const fs::path existing_other_case = temp_ / "songs/GONE";
    fs::create_directories(existing_other_case);
    // Of these four, two must go: the requested path and SONGS/gone, which differs from it only in
    // case and does not exist either. The kept project and the existing songs/GONE stay, in their
    // old order.
    app->settings.recent_projects = {gone_other_case, kept.string(), gone, existing_other_case.string()};
    mark_dirty(*app);
    app->project_path = kept.string();

    // Runs the action directly, so the unsaved changes do not hold it up with a prompt.
    run_project_action(*app, PendingProjectAction::open_path(gone));

    EXPECT_EQ(app->status_text, "Open failed: Project folder not found");
    const std::vector<std::string> expected{kept.string(), existing_other_case.string()};
    EXPECT_EQ(app->settings.recent_projects, expected);
    // The file must match too, or the vanished folder would be back in the list after a restart.
    EXPECT_EQ(settings_on_disk().recent_projects, expected);
    EXPECT_EQ(app->project_path, kept.string());
    EXPECT_EQ(app->project.tracks.size(), 6u);
    EXPECT_TRUE(app->dirty);
}

TEST_F(OpenCommands, DiscardedOpenThatIsCancelledIsStillAutosaved) {
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    // Captures now by reference, so moving the variable moves the app's time. It is set before
    // mark_dirty so that the edit and the later tick use the same clock.
    app->clock = [&now] { return now; };
    app->settings.autosave_minutes = 5;
    app->project_path = folder("Current").string();
    mark_dirty(*app);

    request_project_action(*app, PendingProjectAction::open_dialog());
    unsaved_prompt_discard(*app);  // the picker is closed without a choice

    // Exactly the autosave interval of 5 minutes, so the limit itself already counts as due.
    // Discard must not have cleared the unsaved state, as the cancelled dialog left the same
    // project open.
    now += 5min;
    autosave_tick(*app);
    EXPECT_TRUE(fs::exists(folder("Current") / "project.json"));
    EXPECT_EQ(app->status_text, "Autosaved " + folder("Current").string());
}

}  // namespace
}  // namespace velmora
