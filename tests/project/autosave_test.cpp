// Autosave, driven by a clock the test moves: when it saves, where it saves a
// project without folder, and how a failure is retried.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "support/project_fixture.h"
#include "app/project_commands/autosave_commands.h"
#include "app/project_commands/project_save_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_text;
using testing::ScopedEnv;

// Steps a real app through autosave_tick while its clock reads a field of the fixture, so minutes
// and even years pass without waiting. A test usually sets the project path, runs a frame at zero,
// marks the project dirty and then asks for frames just before and exactly at the moment a save is
// due. The clock has to be moved before mark_dirty, because the time of the edit decides when the
// count starts. Results are read from the disk, the status text and the dirty flag. The interval
// is five minutes unless a test changes it.
class Autosave : public testing::ProjectFixture {
protected:
    Autosave() {
        // Captures the fixture and not the value, so each later change of `now` is seen by the
        // app.
        app->clock = [this] { return now; };
        app->settings.autosave_minutes = 5;
    }

    // Moves the clock to the given time since the start and runs one frame.
    void frame_at(std::chrono::steady_clock::duration since_start) {
        // The time is absolute: frame_at(5min) after frame_at(4min) moves the clock by one minute,
        // not by five.
        now = std::chrono::steady_clock::time_point{} + since_start;
        autosave_tick(*app);
    }

    std::string saved_file() const { return read_text(folder("Song") / "project.json"); }

    std::chrono::steady_clock::time_point now{};
    // temp_ belongs to the base class and so exists before these members are built. Both variables
    // point into it, which keeps the default project folder out of the user's real music folder.
    ScopedEnv music_{"XDG_MUSIC_DIR", (temp_ / "music").string()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (temp_ / "config").string()};
};

TEST_F(Autosave, SavesAtTheFirstFrameAfterTheIntervalThenCountsFromThatSave) {
    const std::string song = folder("Song").string();
    app->project_path = song;
    frame_at(0s);
    mark_dirty(*app);

    frame_at(4min + 59s);
    EXPECT_FALSE(fs::exists(folder("Song")));
    frame_at(5min);
    EXPECT_TRUE(fs::exists(folder("Song") / "project.json"));
    EXPECT_EQ(app->status_text, "Autosaved " + song);
    EXPECT_FALSE(app->dirty);

    // A change at 5:30 is saved at 10:00, not at 10:30.
    frame_at(5min + 30s);
    app->project.name = "Second";
    mark_dirty(*app);
    frame_at(9min + 59s);
    // The file from the first save is still there with the old name, so its content is checked and
    // not its existence.
    EXPECT_EQ(saved_file().find("Second"), std::string::npos);
    frame_at(10min);
    EXPECT_NE(saved_file().find("Second"), std::string::npos);
    EXPECT_FALSE(app->dirty);
}

TEST_F(Autosave, AManualSaveStartsTheCountAfresh) {
    app->project_path = folder("Song").string();
    frame_at(0s);
    mark_dirty(*app);
    frame_at(4min);
    ASSERT_TRUE(save_project(*app).ok());
    frame_at(4min + 30s);
    app->project.name = "Second";
    mark_dirty(*app);
    // The save at 4:00 leaves nothing to count from, so the five minutes start with the change at
    // 4:30. Counting from the save would write the file at 9:00; it is due at 9:30.
    frame_at(9min);
    EXPECT_EQ(saved_file().find("Second"), std::string::npos);
    frame_at(9min + 30s);
    EXPECT_NE(saved_file().find("Second"), std::string::npos);
}

TEST_F(Autosave, NeverSavesWhenOffOrWhenNothingChanged) {
    app->project_path = folder("Song").string();
    frame_at(0s);
    frame_at(60min);
    EXPECT_FALSE(fs::exists(folder("Song")));

    // Zero minutes turns autosave off. The change stays marked as unsaved, however late the frame.
    app->settings.autosave_minutes = 0;
    mark_dirty(*app);
    frame_at(1000min);
    frame_at(100000min);
    EXPECT_FALSE(fs::exists(folder("Song")));
    EXPECT_TRUE(app->dirty);
}

TEST_F(Autosave, AChangeWithoutEditTimeStartsTheCountAtTheNextFrame) {
    app->project_path = folder("Song").string();
    app->dirty = true;  // changed, but no edit time was taken
    // This is the first frame to see the change, so the count starts at 3:00 and ends at 8:00, one
    // second after the last frame that finds no folder.
    frame_at(3min);
    EXPECT_FALSE(fs::exists(folder("Song")));
    frame_at(7min + 59s);
    EXPECT_FALSE(fs::exists(folder("Song")));
    frame_at(8min);
    EXPECT_TRUE(fs::exists(folder("Song") / "project.json"));
}

TEST_F(Autosave, FailureIsShownAndRetriedOncePerInterval) {
    // A plain file stands where the parent folder should be, so the project folder cannot be
    // created below it.
    testing::write_text(folder("blocker"), "not a folder");
    app->project_path = (folder("blocker") / "Song").string();
    frame_at(0s);
    mark_dirty(*app);

    frame_at(5min);
    EXPECT_TRUE(app->status_text.starts_with("Autosave failed: ")) << app->status_text;
    EXPECT_TRUE(app->dirty);

    // A marker: any attempt before 10:00 would overwrite the text, whether it failed or succeeded.
    app->status_text = "in between";
    frame_at(9min + 59s);
    EXPECT_EQ(app->status_text, "in between");
    // The problem goes away; the retry after the interval succeeds.
    fs::remove(folder("blocker"));
    // Nothing was marked dirty again. The flag left standing by the failure is enough to bring the
    // retry.
    frame_at(10min);
    EXPECT_EQ(app->status_text, "Autosaved " + (folder("blocker") / "Song").string());
    EXPECT_FALSE(app->dirty);
}

TEST_F(Autosave, ProjectWithoutFolderIsSavedIntoTheDefaultFolder) {
    app->project.name = "Sketch";
    app->settings.recent_projects = {"/songs/a"};
    frame_at(0s);
    mark_dirty(*app);
    frame_at(5min);

    const std::string expected = (temp_ / "music/Velmora/Sketch").string();
    EXPECT_TRUE(fs::exists(fs::path(expected) / "project.json"));
    // The app adopts the folder it chose, and that folder also goes to the front of the recent
    // projects.
    EXPECT_EQ(app->project_path, expected);
    EXPECT_EQ(app->settings.recent_projects, (std::vector<std::string>{expected, "/songs/a"}));
    EXPECT_EQ(app->status_text, "Autosaved " + expected);
}

TEST_F(Autosave, TheIntervalSaturatesAtTheLargest32BitSecondCount) {
    // This many minutes would be 60 times more seconds than 32 bits can hold. The interval is
    // capped at 4294967295 seconds: one second earlier there is no folder yet, and at that second
    // the project is saved.
    app->settings.autosave_minutes = std::numeric_limits<std::uint32_t>::max();
    app->project_path = folder("Song").string();
    frame_at(0s);
    mark_dirty(*app);
    frame_at(std::chrono::seconds(std::numeric_limits<std::uint32_t>::max() - 1));
    EXPECT_FALSE(fs::exists(folder("Song")));
    frame_at(std::chrono::seconds(std::numeric_limits<std::uint32_t>::max()));
    EXPECT_TRUE(fs::exists(folder("Song") / "project.json"));
}

}  // namespace
}  // namespace velmora
