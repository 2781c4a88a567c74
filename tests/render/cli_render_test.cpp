// run_cli_render itself: argument handling, and the example project in the
// two compressed formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/cli_render.h"
#include "render/sound_file.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const std::string kDemo = (fs::path(VELMORA_SOURCE_DIR) / "examples" / "demo").string();

class RunCliRender : public ::testing::Test {
protected:
    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", (temp / "appdata").string()};
    testing::ScopedEnv home{"HOME", (temp / "home").string()};
    testing::ScopedCwd cwd{temp.path()};

    // The single file the render wrote.
    fs::path only_file(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }
};

TEST_F(RunCliRender, ArgumentErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    for (const Case& c : {Case{{}, kCliRenderUsage}, Case{{kDemo}, kCliRenderUsage},
                          Case{{kDemo, "out", "Mp3"}, "Unknown format: mp3"},
                          Case{{kDemo, "out", "wav "}, "Unknown format: wav "}}) {
        const Result<void> result = run_cli_render(c.args);
        ASSERT_FALSE(result) << c.error;
        EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_FALSE(fs::exists(temp / "out"));
}

TEST_F(RunCliRender, CompressedFormatsOfTheExampleProject) {
    struct Case {
        const char* arg;
        const char* extension;
        int type;
    };
    for (const Case& c : {Case{"ogg", ".ogg", SF_FORMAT_OGG}, Case{"Flac", ".flac", SF_FORMAT_FLAC}}) {
        const fs::path out = temp / c.arg;
        const Result<void> result = run_cli_render({kDemo, out.string(), c.arg, "ignored"});
        ASSERT_TRUE(result) << c.arg << ": " << result.error();
        const fs::path file = only_file(out);
        EXPECT_EQ(file.extension(), c.extension);
        const auto sound = testing::read_sound_file(file);
        ASSERT_TRUE(sound) << file;
        EXPECT_EQ(sound->format & SF_FORMAT_TYPEMASK, c.type);
        EXPECT_EQ(sound->channels, 2);
        EXPECT_EQ(sound->sample_rate, 48000);
        EXPECT_GT(sound->frames, 48000) << "several seconds of music";
        float peak = 0.0f;
        for (float s : sound->samples) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.01f) << c.arg;
    }
}

// The command line builds no window application: it reads the user's block
// size and nothing else, so it neither creates a settings file nor puts the
// rendered project into the recent list of an existing one.
TEST_F(RunCliRender, TheUsersSettingsFileIsLeftAsItWas) {
    const fs::path settings = temp / "appdata" / "Velmora" / "settings.velmo.json";
    ASSERT_TRUE(run_cli_render({kDemo, (temp / "first").string()}));
    EXPECT_FALSE(fs::exists(settings));

    fs::create_directories(settings.parent_path());
    const std::string text = "{\"buffer_size\": 128}";
    testing::write_text(settings, text);
    ASSERT_TRUE(run_cli_render({kDemo, (temp / "second").string()}));
    EXPECT_EQ(testing::read_text(settings), text);
}

TEST_F(RunCliRender, AFailedRenderIsAnError) {
    // The mix file's place is taken by a folder, so the render cannot finish.
    const fs::path out = temp / "out";
    ASSERT_TRUE(run_cli_render({kDemo, out.string()}));
    const fs::path mix = only_file(out);
    fs::remove(mix);
    fs::create_directories(mix);
    EXPECT_FALSE(run_cli_render({kDemo, out.string()}));
}

}  // namespace
}  // namespace velmora
