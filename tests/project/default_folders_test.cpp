// Where new projects go: the user's music folder from the environment or
// user-dirs.dirs, the Velmora folder in it, and a free folder name that never
// lands in another project's folder.

#include "app/project/default_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::write_text;

// Every variable the music folder reads, set for one case.
struct MusicEnvironment {
    // The cases below fill these three by position: home, music, config. All have the same type,
    // so a swapped pair would still compile. An empty optional stands for a variable that is not
    // set.
    std::optional<std::string> home;
    std::optional<std::string> music;
    std::optional<std::string> config;
};

// Gives each case its own HOME, music and config values below a temporary folder, so the result
// does not depend on the account that runs the tests.
class MusicFolder : public ::testing::Test {
protected:
    std::optional<fs::path> music_folder_with(const MusicEnvironment& environment) {
        // The three guards live until the function returns, so music_folder() runs while all of
        // them are in force.
        ScopedEnv home_env("HOME", environment.home);
        ScopedEnv music_env("XDG_MUSIC_DIR", environment.music);
        ScopedEnv config_env("XDG_CONFIG_HOME", environment.config);
        return music_folder();
    }

    std::string home() const { return (temp / "home").string(); }
    TempFolder temp;
};

TEST_F(MusicFolder, FollowsTheEnvironmentThenUserDirsThenHome) {
    write_text(temp / "home/.config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
    // Two assignments in one file, the second indented and with escaped quotes. The last one wins
    // and loses its backslashes, giving /srv/My "Music".
    write_text(temp / "xdg/user-dirs.dirs", "XDG_MUSIC_DIR=\"/srv/first\"\n  XDG_MUSIC_DIR=\"/srv/My \\\"Music\\\"\"\n");
    write_text(temp / "relative/user-dirs.dirs", "XDG_MUSIC_DIR=\"Music\"\n");

    struct Case {
        const char* what;
        MusicEnvironment environment;
        std::optional<fs::path> expected;
    };
    const std::string xdg = (temp / "xdg").string();
    // Each source gives way to the next when it is not set or its path is relative. With "Songs"
    // in the environment and no config folder, the search goes on to ~/.config/user-dirs.dirs,
    // where "$HOME/Tunes" becomes the Tunes folder in home. Without HOME only an absolute path
    // still gives an answer.
    const Case cases[] = {
        {"environment wins", {home(), "/data/music", xdg}, fs::path("/data/music")},
        {"environment with $HOME", {home(), "$HOME/Songs", xdg}, fs::path(home()) / "Songs"},
        {"relative environment is ignored", {home(), "Songs", std::nullopt}, fs::path(home()) / "Tunes"},
        {"config home file, last assignment, escapes", {home(), std::nullopt, xdg}, fs::path("/srv/My \"Music\"")},
        {"~/.config file without XDG_CONFIG_HOME", {home(), std::nullopt, std::nullopt}, fs::path(home()) / "Tunes"},
        {"relative value in the file falls back to HOME",
         {home(), std::nullopt, (temp / "relative").string()},
         fs::path(home()) / "Music"},
        {"no file at all", {(temp / "empty-home").string(), std::nullopt, std::nullopt},
         temp / "empty-home" / "Music"},
        {"$HOME without HOME", {std::nullopt, "$HOME/Songs", std::nullopt}, std::nullopt},
        {"no HOME", {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
        {"absolute environment without HOME", {std::nullopt, "/data/music", std::nullopt}, fs::path("/data/music")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(music_folder_with(c.environment), c.expected) << c.what;
    }
}

TEST_F(MusicFolder, DefaultProjectFolderIsTheFileNameOfTheProjectName) {
    ScopedEnv home_env("HOME", home());
    ScopedEnv music_env("XDG_MUSIC_DIR", "/data/music");
    EXPECT_EQ(projects_home(), fs::path("/data/music/Velmora"));
    // Outer spaces are dropped and a slash becomes an underscore, so "  A/B  " stays a single
    // folder, A_B. A name with nothing left gets the fallback VelmoraProject.
    const std::pair<const char*, const char*> cases[] = {
        {"My Song", "My Song"}, {"  A/B  ", "A_B"}, {"   ", "VelmoraProject"}, {"", "VelmoraProject"}};
    for (const auto& [name, folder] : cases) {
        EXPECT_EQ(default_project_folder_for(name), fs::path("/data/music/Velmora") / folder) << name;
    }
    // Nothing is created by asking.
    EXPECT_FALSE(fs::exists(temp / "home/Music"));
}

TEST_F(MusicFolder, NoDefaultProjectFolderWithoutHome) {
    ScopedEnv home_env("HOME", std::nullopt);
    ScopedEnv music_env("XDG_MUSIC_DIR", std::nullopt);
    // Cleared as well, since a config folder set on the machine running the test could still
    // supply a music folder.
    ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(default_project_folder_for("Song"), std::nullopt);
}

// A candidate is taken if it holds a project.json or is anything other than a folder; numbering
// then goes on from 2.
TEST(FirstFreeProjectFolder, CountsOnPastProjectsAndAnythingThatIsNoFolder) {
    TempFolder temp;
    EXPECT_EQ(*first_free_project_folder(temp / "Song"), temp / "Song");

    // A folder without a project (made by a dialog, or holding renders) is free.
    fs::create_directories(temp / "Song/renders");
    EXPECT_EQ(*first_free_project_folder(temp / "Song"), temp / "Song");

    write_text(temp / "Song/project.json", "{}");
    write_text(temp / "Song 2", "a file");
    // A link to nowhere also counts as taken. fs::exists follows links and would report false
    // here, so this name would look free to a plain existence check.
    fs::create_symlink(temp / "nowhere", temp / "Song 3");
    // "Song" has a project, "Song 2" is a file and "Song 3" is the link, which leaves "Song 4".
    EXPECT_EQ(*first_free_project_folder(temp / "Song"), temp / "Song 4");

    // The limit includes the plain name: three tries cover "Song", "Song 2" and "Song 3", all
    // taken, so the result is an error and not a fourth name.
    auto exhausted = first_free_project_folder(temp / "Song", 3);
    ASSERT_FALSE(exhausted.ok());
    EXPECT_EQ(exhausted.error(), "Default project folder unavailable");
}

}  // namespace
}  // namespace velmora
