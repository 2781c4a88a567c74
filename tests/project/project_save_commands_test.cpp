// Save Project, Save Project As and Save New Version, the default project
// folder they fall back on, and the folder a dialog starts in.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "support/project_fixture.h"
#include "support/scripted_file_picker.h"
#include "app/project_commands/project_save_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::ScopedEnv;
using testing::ScriptedFilePicker;
using testing::write_text;

// Every file under a folder with its bytes.
std::map<std::string, std::string> folder_contents(const fs::path& root) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Paths relative to the root serve as keys, and the map sorts them, so the order in which
        // the iterator visits files does not matter when two results are compared.
        const std::string relative = fs::relative(entry.path(), root).string();
        // Folders get a fixed marker, so an added or removed empty folder also changes the result.
        contents[relative] = entry.is_regular_file() ? read_text(entry.path()) : "<folder>";
    }
    return contents;
}

// Saves projects and looks at the files, the project path and the status that result. The two XDG
// variables lead into temp_, so the default folder is temporary too. Tests that put a new DawApp
// in place lose the scripted picker, which is fine for saves that ask nothing.
class SaveCommands : public testing::ProjectFixture {
protected:
    SaveCommands() { app->file_picker = picker; }

    // Builds the expected place by hand instead of asking the app, so a wrong default folder
    // cannot confirm itself.
    fs::path projects_home() const { return temp_ / "music" / "Velmora"; }

    ScopedEnv music_{"XDG_MUSIC_DIR", (temp_ / "music").string()};
    ScopedEnv config_{"XDG_CONFIG_HOME", (temp_ / "config").string()};
    std::shared_ptr<ScriptedFilePicker> picker = std::make_shared<ScriptedFilePicker>();
};

TEST_F(SaveCommands, SaveWritesIntoTheProjectFolder) {
    const std::string song = folder("Song").string();
    app->project_path = song;
    mark_dirty(*app);

    ASSERT_TRUE(save_project_command(*app).ok());
    EXPECT_TRUE(fs::exists(folder("Song") / "project.json"));
    EXPECT_EQ(app->project_path, song);
    EXPECT_EQ(app->status_text, "Saved " + song);
    EXPECT_EQ(app->settings.recent_projects.front(), song);
    EXPECT_FALSE(app->dirty);
    // A project that has its own folder must not cause the default one to be made.
    EXPECT_FALSE(fs::exists(projects_home()));
}

TEST_F(SaveCommands, ProjectWithoutFolderSavesIntoTheDefaultFolderNamedAfterIt) {
    // Pairs of project name and folder name. "  A/B  " is trimmed and its slash becomes an
    // underscore, as it would otherwise split the path into two folders. A blank name falls back
    // to a fixed one.
    const std::pair<const char*, const char*> cases[] = {
        {"My Song", "My Song"}, {"  A/B  ", "A_B"}, {"   ", "VelmoraProject"}};
    for (const auto& [name, expected_folder] : cases) {
        // A save stores the project path, so with the same app the second case would go to the
        // first case's folder and never use the default.
        app = std::make_unique<DawApp>();
        app->project.name = name;
        mark_dirty(*app);
        const fs::path expected = projects_home() / expected_folder;
        EXPECT_EQ(default_project_folder(*app), expected) << name;

        ASSERT_TRUE(save_project(*app).ok()) << name;
        EXPECT_TRUE(fs::exists(expected / "project.json")) << name;
        EXPECT_EQ(app->project_path, expected.string()) << name;
        EXPECT_EQ(app->settings.recent_projects.front(), expected.string()) << name;
        EXPECT_FALSE(app->dirty) << name;
    }
}

TEST_F(SaveCommands, ProjectWithoutFolderNeverOverwritesAnotherOfTheSameName) {
    const fs::path other = projects_home() / "Song";
    write_text(other / "project.json", "{\"name\": \"the other Song\"}");
    write_text(other / "midi/01_Bass.mid", "MThd other");
    write_text(other / "audio/take.wav", "RIFF other");
    // The first candidate, Song, is another project and the second, Song 2, is a plain file. Both
    // count as taken, so the save must reach Song 3.
    write_text(projects_home() / "Song 2", "a file named like the next candidate");
    const auto before = folder_contents(other);

    app->project.name = "Song";
    ASSERT_TRUE(save_project_command(*app).ok());

    EXPECT_EQ(folder_contents(other), before);
    EXPECT_EQ(read_text(projects_home() / "Song 2"), "a file named like the next candidate");
    EXPECT_EQ(app->project_path, (projects_home() / "Song 3").string());
    EXPECT_TRUE(fs::exists(projects_home() / "Song 3/project.json"));

    // Once it has its folder, later saves go there.
    ASSERT_TRUE(save_project(*app).ok());
    EXPECT_EQ(app->project_path, (projects_home() / "Song 3").string());
    // The second save finds the project path set and does not search again. Had it searched, Song
    // 3 would be taken and Song 4 would appear.
    EXPECT_FALSE(fs::exists(projects_home() / "Song 4"));
}

TEST_F(SaveCommands, TheFolderADialogMadeForTheProjectIsTheOneItSavesInto) {
    app->project.name = "Song";
    const auto start = dialog_start_folder(*app);
    // ASSERT, because an empty result would make the uses of *start below invalid.
    ASSERT_EQ(start, projects_home() / "Song");
    // Puts a file into the folder before the first save. The folder is then neither new nor empty,
    // yet the save must use it instead of moving on to Song 2 and leaving the render behind.
    write_text(*start / "renders/Song.wav", "RIFF rendered before the first save");

    ASSERT_TRUE(save_project_command(*app).ok());
    EXPECT_EQ(app->project_path, start->string());
    EXPECT_EQ(read_text(*start / "renders/Song.wav"), "RIFF rendered before the first save");
}

TEST_F(SaveCommands, SaveWithoutAnyDefaultFolderFailsAndChangesNothing) {
    // These hide the values set by the fixture. With all three variables unset there is nothing to
    // build a default folder from.
    ScopedEnv no_home("HOME", std::nullopt);
    ScopedEnv no_music("XDG_MUSIC_DIR", std::nullopt);
    ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    mark_dirty(*app);
    app->status_text = "before";

    auto saved = save_project(*app);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Default project folder unavailable");
    EXPECT_EQ(app->project_path, "");
    EXPECT_EQ(app->status_text, "before");
    // The project must stay marked as changed after a failed save, or the user could lose work
    // without a warning.
    EXPECT_TRUE(app->dirty);
    EXPECT_FALSE(default_project_folder(*app));
    EXPECT_FALSE(dialog_start_folder(*app));
}

TEST_F(SaveCommands, SaveAsUsesTheChosenFolderAndACancelDoesNothing) {
    mark_dirty(*app);
    // Nothing is queued, so this call is a cancel. A cancel returns ok, which is why the path and
    // the dirty flag have to be checked too.
    EXPECT_TRUE(save_project_as(*app).ok());
    EXPECT_EQ(app->project_path, "");
    EXPECT_TRUE(app->dirty);

    const std::string chosen = folder("Chosen").string();
    picker->queue(chosen);
    ASSERT_TRUE(save_project_as(*app).ok());
    EXPECT_TRUE(fs::exists(folder("Chosen") / "project.json"));
    EXPECT_EQ(app->project_path, chosen);
    EXPECT_EQ(app->status_text, "Saved " + chosen);
    EXPECT_FALSE(app->dirty);
    // The cancelled call asked as well, so the successful one is the second question.
    ASSERT_EQ(picker->questions().size(), 2u);
    EXPECT_EQ(picker->questions()[1].kind, ScriptedFilePicker::Kind::Folder);
}

TEST_F(SaveCommands, SaveNewVersionTakesTheNextFreeNumber) {
    struct Case {
        const char* folder;
        std::vector<const char*> existing;
        const char* expected;
    };
    // A name without a number counts as the first version, so Beat becomes v2. Taken numbers are
    // skipped: from Beat v2 with v3 and v4 present the result is v5. The double space in "Beat
    // v3" is reduced to one. A bare "v2" has no name before the number, so it is itself the name
    // and gives "v2 v2".
    const Case cases[] = {
        {"Beat", {}, "Beat v2"},
        {"Beat v2", {}, "Beat v3"},
        {"Beat v2", {"Beat v3", "Beat v4"}, "Beat v5"},
        {"Beat  v3", {}, "Beat v4"},
        {"v2", {}, "v2 v2"},
    };
    for (const Case& c : cases) {
        // A new parent folder for each case, because the versions lie next to each other and those
        // of an earlier case would count as taken.
        const testing::TempFolder songs;
        for (const char* existing : c.existing) fs::create_directories(songs / existing);
        const fs::path current = songs / c.folder;
        // This text is not a project. It shows below that the new version was written elsewhere
        // and the old file left alone.
        write_text(current / "project.json", "the previous version");
        app = std::make_unique<DawApp>();
        app->project_path = current.string();
        mark_dirty(*app);

        ASSERT_TRUE(save_new_version(*app).ok()) << c.folder;
        const fs::path expected = songs / c.expected;
        EXPECT_TRUE(fs::exists(expected / "project.json")) << c.folder;
        EXPECT_EQ(app->project_path, expected.string()) << c.folder;
        EXPECT_EQ(app->status_text, "Saved new version " + expected.string()) << c.folder;
        EXPECT_EQ(app->settings.recent_projects.front(), expected.string()) << c.folder;
        EXPECT_FALSE(app->dirty) << c.folder;
        EXPECT_EQ(read_text(current / "project.json"), "the previous version") << c.folder;
    }
}

TEST_F(SaveCommands, SaveNewVersionFailuresLeaveTheProjectAsItWas) {
    // With v9999 as the current folder the next number is 10000, which the following line makes
    // taken. The search ends there and does not offer 10001.
    write_text(folder("Beat v9999/project.json"), "{}");
    write_text(folder("Beat v10000/project.json"), "{}");
    // The largest number saturates onto the folder itself, which is taken.
    write_text(folder("Beat v4294967295/project.json"), "{}");
    // Each path fails at a different point. "Beat" is relative and has no parent folder, "/" has
    // no last part, and the byte 0xff cannot occur in UTF-8. For " v3" nothing is left as the name
    // once the number is taken off and the rest trimmed.
    const std::pair<std::string, std::string> cases[] = {
        {"", "No project path to version"},
        {"   ", "No project path to version"},
        {"Beat", "Project folder has no parent"},
        {"/", "Project folder name unavailable"},
        {(temp_ / "bad\xff").string(), "Project folder name unavailable"},
        {(temp_ / " v3").string(), "Project name unavailable"},
        {folder("Beat v9999").string(), "No available version number"},
        {folder("Beat v4294967295").string(), "No available version number"},
    };
    for (const auto& [path, error] : cases) {
        // The cases share one app, so the path, the dirty flag and the status are set again for
        // each.
        app->project_path = path;
        mark_dirty(*app);
        app->status_text = "before";
        auto saved = save_new_version(*app);
        ASSERT_FALSE(saved.ok()) << path;
        EXPECT_EQ(saved.error(), error) << path;
        EXPECT_EQ(app->project_path, path);
        EXPECT_EQ(app->status_text, "before");
        EXPECT_TRUE(app->dirty);
    }
}

TEST_F(SaveCommands, DialogStartsInTheProjectFolderElseTheDefaultFolderElseMusic) {
    app->project.name = "Song";
    // No project folder: the default folder is made for it.
    EXPECT_EQ(dialog_start_folder(*app), projects_home() / "Song");
    // Asking for the start folder has a side effect: the folder is created, not just named.
    EXPECT_TRUE(fs::is_directory(projects_home() / "Song"));

    fs::create_directories(folder("Current"));
    // The spaces around the path must be trimmed before it is looked up, otherwise the existing
    // folder would not be found.
    app->project_path = "  " + folder("Current").string() + " ";
    EXPECT_EQ(dialog_start_folder(*app), folder("Current"));

    // A project folder that has gone counts as none.
    app->project_path = folder("Gone").string();
    EXPECT_EQ(dialog_start_folder(*app), projects_home() / "Song");

    // The default folder cannot be made (Velmora is a file): the music
    // folder; that cannot be made either: the home folder.
    fs::remove_all(temp_ / "music");
    // Also brings back the music folder removed above, this time with a file where the Velmora
    // folder would go. Song cannot be made below a file, so the music folder is the next choice.
    write_text(temp_ / "music/Velmora", "a file");
    EXPECT_EQ(dialog_start_folder(*app), temp_ / "music");
    // This path lies below that same file, so the music folder cannot be made now either.
    ScopedEnv music_is_file("XDG_MUSIC_DIR", (temp_ / "music/Velmora/x").string());
    fs::create_directories(temp_ / "home");
    EXPECT_EQ(dialog_start_folder(*app), temp_ / "home");
}

}  // namespace
}  // namespace velmora
