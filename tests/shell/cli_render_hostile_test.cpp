// `velmora render` of projects a hostile user hands it, through the real
// executable: each ends promptly with its exit code and says why.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/file_limits.h"
#include "app/model/json_codec.h"
#include "app/model/project.h"
#include "app/model/track_labels.h"
#include "shell/child_process.h"
#include "support/hostile_files.h"
#include "support/project_fixture.h"
#include "support/sanitizer.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::ChildOutcome;

class CliRenderHostile : public ::testing::Test {
protected:
    CliRenderHostile() { testing::make_runtime_root(temp.path()); }

    // The render in a child process under a limit on its private memory;
    // none when it is still running after a minute.
    std::optional<ChildOutcome> run_velmora(std::vector<std::string> args, rlim_t data_limit = RLIM_INFINITY) {
        const auto exec = testing::exec_body(VELMORA_EXECUTABLE, std::move(args),
                                             {{"DISPLAY", std::nullopt},
                                              {"APPDATA", (temp / "appdata").string()},
                                              {"HOME", (temp / "home").string()},
                                              {"SPDLOG_LEVEL", std::nullopt}});
        return testing::run_in_child_within(
            temp.path(),
            [&] {
                const rlimit limit{testing::kUnderAddressSanitizer ? RLIM_INFINITY : data_limit, RLIM_INFINITY};
                if (::setrlimit(RLIMIT_DATA, &limit) != 0) return false;
                exec();
                return false;
            },
            std::chrono::seconds(60));
    }

    testing::TempFolder temp;
};

// Clips and project files as the project tests make them.
using testing::ProjectFixture;

// None of these reaches the render: the load refuses it, before any output
// folder is made. A tempo of 1e39 rendered an empty file with exit 0; the
// looping clips asked for 4.8 GB and now fail within a tenth of that.
TEST_F(CliRenderHostile, ProjectsThatCannotRenderAreRefusedAtLoad) {
    ProjectState project;
    project.name = "Song";
    project.tracks.emplace_back();
    const std::string normal = json::to_json(project);
    const std::string tempo_key = "\"tempo_bpm\": 120.0";
    ASSERT_NE(normal.find(tempo_key), std::string::npos);
    auto with_tempo = [&](const std::string& tempo) {
        std::string text = normal;
        return text.replace(text.find(tempo_key), tempo_key.size(), "\"tempo_bpm\": " + tempo);
    };

    ProjectState loops = project;
    for (std::uint64_t id = 1; id <= 50; ++id) {
        Clip clip = ProjectFixture::midi_clip(id, 0.0f, 1e6f, {new_piano_roll_note(0.0f, 0.1f, 60, 100)});
        clip.name = "Loop";
        clip.midi_source_beats = 0.25f;
        loops.tracks[0].clips.push_back(clip);
    }

    struct Case {
        std::string name;
        std::string project_json;
        std::string error;
    };
    const Case cases[] = {
        {"tempo 1e39", with_tempo("1e39"),
         "invalid value: floating point `1e39`, expected a finite tempo at line 11 column 19"},
        {"loops", json::to_json(loops),
         "Clip \"Loop\" (id 2) on track 1 plays more notes, counting every repeat of its loop, than a track can hold "
         "(4194304)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_text(temp / c.name / "project.json", c.project_json);
        const auto outcome = run_velmora({"render", (temp / c.name).string(), "out"}, 512 * kMiB);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_TRUE(outcome->exited_with(1)) << outcome->wait_status << "\n" << outcome->stderr_text;
        EXPECT_NE(outcome->stderr_text.find("[error] Render failed: " + c.error + "\n"), std::string::npos)
            << outcome->stderr_text;
        EXPECT_FALSE(fs::exists(temp / "out"));
    }
}

// Memory running out while the project is read (a large project file under
// a small memory limit) ended the process with an uncaught exception, exit
// 134 and a crash log.
TEST_F(CliRenderHostile, MemoryRunningOutEndsInRenderFailed) {
    if (testing::kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator aborts where memory runs out";
    testing::make_sparse_file(temp / "large/project.json", 200 * kMiB);
    const auto outcome = run_velmora({"render", (temp / "large").string(), "out"}, 128 * kMiB);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->exited_with(1)) << outcome->wait_status << "\n" << outcome->stderr_text;
    EXPECT_NE(outcome->stderr_text.find("[error] Render failed: Out of memory\n"), std::string::npos)
        << outcome->stderr_text;
}

// A FIFO as a clip's audio file, a sampler sample or a MIDI file blocked the
// render forever in open(). Now every such file, and every file that cannot
// be decoded, plays as silence and is named in a warning with the reason,
// and the render completes.
TEST_F(CliRenderHostile, FilesThatCannotBePlayedAreNamedAndTheRenderCompletes) {
    const fs::path song = temp / "song";
    Track audio_track;
    audio_track.name = "Audio";
    for (const char* path : {"audio/fifo.wav", "audio/zero.ogg", "audio/text.wav"}) {
        Clip clip;
        clip.id = audio_track.clips.size() + 1;
        clip.length_beats = 4;
        clip.audio_path = path;
        audio_track.clips.push_back(clip);
    }
    Track sampler;
    sampler.name = "Sampler";
    sampler.quillsynth = default_quillsynth_state();
    sampler.quillsynth->samples = {{"samples/fifo.wav", "fifo", 60, 1, 0, 0, 1, {}}};
    sampler.clips = {ProjectFixture::midi_clip(10, 0.0f, 4, {new_piano_roll_note(0.0f, 1.0f, 60, 100)})};
    ProjectState project;
    project.name = "Song";
    project.tracks = {audio_track, sampler};
    ProjectFixture::write_project(song, project);
    testing::make_fifo(song / "audio/fifo.wav");
    testing::link_to_dev_zero(song / "audio/zero.ogg");
    testing::write_text(song / "audio/text.wav", "not audio at all");
    testing::make_fifo(song / "samples/fifo.wav");
    testing::make_fifo(song / "midi/02_Sampler_clip10.mid");  // its clip holds its notes

    const auto outcome = run_velmora({"render", song.string(), "out"});
    ASSERT_TRUE(outcome.has_value()) << "the render blocked";
    EXPECT_TRUE(outcome->exited_with(0)) << outcome->wait_status << "\n" << outcome->stderr_text;
    EXPECT_EQ(std::distance(fs::directory_iterator(temp / "out"), fs::directory_iterator()), 1);
    const auto warned = [&](const fs::path& file, const std::string& reason) {
        return outcome->stderr_text.find("[warning] Audio file " + file.string() +
                                         " could not be decoded and stays silent: " + reason + "\n") !=
               std::string::npos;
    };
    EXPECT_TRUE(warned(song / "audio/fifo.wav", "not a regular file")) << outcome->stderr_text;
    EXPECT_TRUE(warned(song / "audio/zero.ogg", "not a regular file")) << outcome->stderr_text;
    EXPECT_TRUE(warned(song / "audio/text.wav", "not a RIFF WAVE file")) << outcome->stderr_text;
    EXPECT_TRUE(warned(song / "samples/fifo.wav", "not a regular file")) << outcome->stderr_text;
    // Once each, though the render tries them at more than one step.
    std::size_t warnings = 0;
    for (std::size_t at = 0; (at = outcome->stderr_text.find("[warning] Audio file", at)) != std::string::npos; ++at) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 4u) << outcome->stderr_text;
}

}  // namespace
}  // namespace velmora
