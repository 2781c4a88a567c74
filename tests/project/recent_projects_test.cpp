/*
 * Adds folders to the recent list of an app and compares the list in memory with the one stored in
 * the settings file. Tests seed the list through recent(), which writes nothing, so what is on
 * disk afterwards came from add_recent_project. The cases settle which spellings count as one
 * folder, what drops out at ten entries, and what blank, badly encoded or unsavable input does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/model/json_codec.h"
#include "app/shell/daw_app.h"
#include "tests/support/temp_folder.h"
#include "app/project_commands/recent_project_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

std::vector<std::string> numbered_folders(int count) {
    std::vector<std::string> folders;
    for (int i = 1; i <= count; ++i) folders.push_back("/songs/" + std::to_string(i));
    return folders;
}

class RecentProjects : public ::testing::Test {
protected:
    // The order of these members matters: the folder must exist before APPDATA can name it, and
    // APPDATA must be set before DawApp looks for its settings.
    TempFolder temp;
    ScopedEnv appdata{"APPDATA", temp.path().string()};
    DawApp app;

    fs::path settings_file() const { return temp / "Velmora" / "settings.velmo.json"; }
    std::vector<std::string>& recent() { return app.settings.recent_projects; }

    std::vector<std::string> saved_recent() const {
        std::ifstream in(settings_file(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto saved = json::from_json<SettingsState>(text);
        EXPECT_TRUE(saved.ok()) << saved.error();
        return saved.ok() ? saved->recent_projects : std::vector<std::string>{};
    }
};

TEST_F(RecentProjects, NewFolderGoesFirstAndTheListIsSaved) {
    recent() = {"/songs/old"};
    add_recent_project(app, "/songs/new");
    const std::vector<std::string> expected = {"/songs/new", "/songs/old"};
    EXPECT_EQ(recent(), expected);
    EXPECT_EQ(saved_recent(), expected);
}

TEST_F(RecentProjects, TheSameFolderMovesToTheFrontInTheFormJustUsed) {
    recent() = numbered_folders(9);
    // The list now has eleven entries, two of them other spellings of /songs/a. Both are removed
    // and the new form goes first, which leaves ten, so no numbered folder is lost.
    recent().insert(recent().begin() + 4, "/songs/a/");
    recent().push_back("/songs/./a");
    add_recent_project(app, "/songs/a");
    std::vector<std::string> expected = numbered_folders(9);
    expected.insert(expected.begin(), "/songs/a");
    EXPECT_EQ(recent(), expected);
    EXPECT_EQ(saved_recent(), expected);
}

// The list starts full with /songs/a and nine numbered folders. The new entry makes eleven, so
// /songs/9 falls off the end.
TEST_F(RecentProjects, FoldersDifferingInCaseAreTwoProjects) {
    recent() = {"/songs/a"};
    const std::vector<std::string> nine = numbered_folders(9);
    recent().insert(recent().end(), nine.begin(), nine.end());
    add_recent_project(app, "/Songs/A");
    ASSERT_EQ(recent().size(), 10u);
    EXPECT_EQ(recent()[0], "/Songs/A");
    EXPECT_EQ(recent()[1], "/songs/a");
    EXPECT_EQ(recent()[9], "/songs/8");  // the oldest made room
}

TEST_F(RecentProjects, KeepsTheTenMostRecent) {
    for (const std::string& folder : numbered_folders(11)) add_recent_project(app, folder);
    std::vector<std::string> expected = numbered_folders(11);
    std::reverse(expected.begin(), expected.end());
    expected.pop_back();
    EXPECT_EQ(recent(), expected);
    EXPECT_EQ(saved_recent(), expected);
}

TEST_F(RecentProjects, RecordsTheFolderWithoutTheVerbatimPrefix) {
    recent() = {"/songs/a"};
    add_recent_project(app, R"(\\?\/songs/a)");
    EXPECT_EQ(recent(), std::vector<std::string>{"/songs/a"});
}

// The prefix alone, or followed by spaces, counts as blank too. Without a change there is no save,
// hence no file.
TEST_F(RecentProjects, BlankFolderTextAddsNothing) {
    recent() = {"/songs/a"};
    for (const char* blank : {"", "   ", "\t\n", R"(\\?\)", R"(\\?\  )"}) add_recent_project(app, blank);
    EXPECT_EQ(recent(), std::vector<std::string>{"/songs/a"});
    EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(RecentProjects, SaveFailureStillUpdatesTheList) {
    app.settings_path = (temp / "no-such-folder" / "settings.velmo.json").string();
    add_recent_project(app, "/songs/a");
    EXPECT_EQ(recent(), std::vector<std::string>{"/songs/a"});
    EXPECT_FALSE(fs::exists(temp / "no-such-folder"));
}

// A lone E9 byte is not valid UTF-8 and is stored as the replacement character, EF BF BD. A second
// app reading the same list, with no backup made, shows that the file still parses.
TEST_F(RecentProjects, FolderNameThatIsNotUtf8KeepsTheSettingsFileReadable) {
    add_recent_project(app, "/songs/caf\xE9");
    EXPECT_EQ(recent(), std::vector<std::string>{"/songs/caf\xEF\xBF\xBD"});
    DawApp next;
    EXPECT_EQ(next.settings.recent_projects, recent());
    EXPECT_FALSE(fs::exists(temp / "Velmora" / "settings.velmo.json.bak"));
}

}  // namespace
}  // namespace velmora
