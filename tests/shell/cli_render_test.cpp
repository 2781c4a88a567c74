// `velmora render` through the real executable: exit codes, the logged
// error texts, the example project rendered to a WAV file, renders run at
// the same time, and renders refused before they write anything.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/json_codec.h"
#include "app/render/render_range.h"
#include "app/shell/daw_app.h"
#include "render/sound_file.h"
#include "shell/child_process.h"
#include "support/folder_names.h"
#include "support/temp_folder.h"
#include "app/project_commands/project_folder_load_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ChildOutcome;

const fs::path kDemo = fs::path(VELMORA_SOURCE_DIR) / "examples" / "demo";

class CliRender : public ::testing::Test {
protected:
    CliRender() { testing::make_runtime_root(temp.path()); }

    std::function<void()> velmora_body(std::vector<std::string> args) {
        return testing::exec_body(VELMORA_EXECUTABLE, std::move(args),
                                  {{"DISPLAY", std::nullopt},
                                   {"APPDATA", (temp / "appdata").string()},
                                   {"HOME", (temp / "home").string()},
                                   {"SPDLOG_LEVEL", std::nullopt}});
    }

    // Run in the temporary folder, so nothing lands in the repository.
    ChildOutcome run_velmora(std::vector<std::string> args) {
        return testing::run_in_child(temp.path(), velmora_body(std::move(args)));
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
        ASSERT_TRUE(load_project_folder(app, kDemo.string()));
        end_beats = std::fmax(project_end_beats(app), 0.25f);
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

// Seen as a user would: every run exits 0 and the folder holds one complete
// file per format. Runs of one format share the target's name, so each
// needs a temporary file of its own; all 24 start at once.
TEST_F(CliRender, ParallelRendersOfOneProjectIntoOneFolderAllSucceed) {
    constexpr int kRunsPerFormat = 8;
    const char* const formats[] = {"wav", "flac", "ogg"};
    std::vector<std::unique_ptr<testing::ChildProcess>> runs;
    for (int i = 0; i < kRunsPerFormat; ++i) {
        for (const char* format : formats) {
            runs.push_back(std::make_unique<testing::ChildProcess>(
                temp.path(), velmora_body({"render", kDemo.string(), "out", format})));
        }
    }
    for (auto& run : runs) {
        const int status = run->wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << run->stderr_text();
    }

    EXPECT_EQ(testing::names_in(temp / "out"),
              (std::set<std::string>{"Velmora Example.wav", "Velmora Example.flac", "Velmora Example.ogg"}));
    for (const char* format : formats) {
        const auto sound = testing::read_sound_file(temp / "out" / (std::string("Velmora Example.") + format));
        ASSERT_TRUE(sound) << format;
        EXPECT_EQ(sound->channels, 2) << format;
        EXPECT_GT(sound->frames, 48000) << format;
    }
}

// `render <project> ../x` and its kin are refused, and no folder is made on
// the way: not the output folder, nor any parent of it.
TEST_F(CliRender, AnOutputFolderLeadingOutOfTheGivenOneIsRefusedWithoutMakingIt) {
    testing::make_runtime_root(temp / "work");
    for (const char* folder : {"../x", "../x/deeper/still", "sub/../../x"}) {
        SCOPED_TRACE(folder);
        const ChildOutcome outcome =
            testing::run_in_child(temp / "work", velmora_body({"render", kDemo.string(), folder}));
        EXPECT_TRUE(outcome.exited_with(1)) << outcome.wait_status;
        EXPECT_NE(outcome.stderr_text.find("[error] Render failed: Output path escapes render base directory\n"),
                  std::string::npos)
            << outcome.stderr_text;
        EXPECT_FALSE(fs::exists(temp / "x"));
        EXPECT_FALSE(fs::exists(temp / "work" / "sub"));
    }
}

// One huge number in a tiny project: days of audio that no format may hold.
// Refused before anything is written. The file size limit keeps a build
// that regressed from filling the disk: it would fail with another text.
TEST_F(CliRender, ARenderTooLongForItsFormatIsRefusedBeforeAnythingIsWritten) {
    Clip far_note;
    far_note.id = 1;
    far_note.start_beats = 1.0e7f;
    far_note.length_beats = 1.0f;
    far_note.is_midi = true;
    far_note.midi_notes = {new_piano_roll_note(1.0e7f, 1.0f, 60, 100)};
    Clip endless;
    endless.id = 1;
    endless.length_beats = 1.0e9f;
    endless.is_midi = true;
    const std::pair<const char*, Clip> projects[] = {{"far-note", far_note}, {"endless-clip", endless}};

    for (const auto& [name, clip] : projects) {
        ProjectState project;
        project.name = name;
        Track track;
        track.name = "Only";
        track.clips = {clip};
        project.tracks = {track};
        testing::write_text(temp / name / "project.json", json::to_json(project));

        for (const char* format : {"wav", "flac", "ogg"}) {
            SCOPED_TRACE(std::string(name) + " as " + format);
            const fs::path out = temp / "out" / name / format;
            const std::function<void()> render = velmora_body({"render", (temp / name).string(), out.string(), format});
            const ChildOutcome outcome = testing::run_in_child(temp.path(), [&] {
                const rlimit limit{64u << 20, 64u << 20};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);
                render();
            });
            EXPECT_TRUE(outcome.exited_with(1)) << outcome.wait_status;
            EXPECT_NE(outcome.stderr_text.find("[error] Render failed: Render too long: "), std::string::npos)
                << outcome.stderr_text;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

}  // namespace
}  // namespace velmora
