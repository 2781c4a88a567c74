// `velmora render` through the real executable: exit codes, the logged
// error texts, and the example project rendered to a WAV file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/render/render_range.h"
#include "app/shell/daw_app.h"
#include "render/sound_file.h"
#include "shell/child_process.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ChildOutcome;

const fs::path kDemo = fs::path(VELMORA_SOURCE_DIR) / "examples" / "demo";

class CliRender : public ::testing::Test {
protected:
    // Run in the temporary folder, so nothing lands in the repository.
    ChildOutcome run_velmora(std::vector<std::string> args) {
        return testing::run_in_child(temp.path(), testing::exec_body(VELMORA_EXECUTABLE, std::move(args),
                                                            {{"DISPLAY", std::nullopt},
                                                             {"APPDATA", (temp / "appdata").string()},
                                                             {"HOME", (temp / "home").string()},
                                                             {"SPDLOG_LEVEL", std::nullopt}}));
    }

    testing::TempFolder temp;
};

TEST_F(CliRender, BadArgumentsExitOneWithTheirMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string usage = "Usage: Velmora render <project_folder> <output_folder> [wav|ogg|flac]";
    for (const Case& c : {Case{{"render"}, usage}, Case{{"render", kDemo.string()}, usage},
                          Case{{"render", kDemo.string(), "out", "mp3"}, "Unknown format: mp3"},
                          Case{{"render", kDemo.string(), "out", "MP3"}, "Unknown format: mp3"},
                          Case{{"render", kDemo.string(), "out", " wav"}, "Unknown format:  wav"}}) {
        SCOPED_TRACE(c.message);
        const ChildOutcome outcome = run_velmora(c.args);
        EXPECT_TRUE(outcome.exited_with(1)) << outcome.wait_status;
        EXPECT_NE(outcome.stderr_text.find("[error] Render failed: " + c.message + "\n"), std::string::npos)
            << outcome.stderr_text;
        EXPECT_FALSE(fs::exists(temp / "out"));
    }
}

TEST_F(CliRender, AMissingProjectExitsOne) {
    const ChildOutcome outcome = run_velmora({"render", (temp / "no-such-project").string(), "out"});
    EXPECT_TRUE(outcome.exited_with(1)) << outcome.wait_status;
    EXPECT_NE(outcome.stderr_text.find("[error] Render failed: "), std::string::npos) << outcome.stderr_text;
}

TEST_F(CliRender, TheExampleProjectRendersToAWavOfTheSongsLength) {
    const ChildOutcome outcome = run_velmora({"render", kDemo.string(), "  renders/mix  ", "WAV"});
    ASSERT_TRUE(outcome.exited_with(0)) << outcome.wait_status << "\n" << outcome.stderr_text;
    EXPECT_EQ(outcome.stderr_text.find("Render failed"), std::string::npos) << outcome.stderr_text;

    // The output folder was trimmed and created with its parents.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(temp / "renders/mix")) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".wav");

    // From beat 0 to the song's end plus a 2-second tail, at 48 kHz.
    float end_beats = 0.0f;
    float tempo = 120.0f;
    {
        const testing::ScopedEnv appdata("APPDATA", (temp / "appdata").string());
        const testing::ScopedCwd cwd(temp.path());
        DawApp app;
        ASSERT_TRUE(app.load_project_folder(kDemo.string()));
        end_beats = std::fmax(app.project_end_beats(), 0.25f);
        tempo = app.project.tempo_bpm;
    }
    RenderJob job;
    job.sample_rate = 48000;
    job.tempo_bpm = tempo;
    job.start_beat = 0.0f;
    job.end_beat = end_beats + 2.0f * tempo / 60.0f;
    const std::uint64_t expected_frames = render_range(job).total_frames;

    const auto sound = testing::read_sound_file(files[0]);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->sample_rate, 48000);
    EXPECT_EQ(static_cast<std::uint64_t>(sound->frames), expected_frames);
    float peak = 0.0f;
    for (float s : sound->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.01f);
}

}  // namespace
}  // namespace velmora
