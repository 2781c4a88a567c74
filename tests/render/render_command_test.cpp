// The Render command and the render thread: jobs run in order and stop at
// the first failure, a render cannot be started twice, and a result that is
// missing or failed is never reported as a finished render.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "app/render/render_prep.h"
#include "app/render/render_thread.h"
#include "app/core/logging.h"
#include "app/shell/daw_app.h"
#include "render/sound_file.h"
#include "support/temp_folder.h"
#include "app/export/render_commands.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A job without tracks: a short silent file at 8 kHz.
RenderJob silent_job(const fs::path& path) {
    // Only the range, rate and tail are set here; tempo keeps the job's default. One beat comes
    // out as 4000 frames at 8 kHz, half a second, which is one beat at 120 bpm. Wrap mode adds no
    // tail, so that count is exact.
    RenderJob job;
    job.output_path = path;
    job.sample_rate = 8000;
    job.start_beat = 0.0f;
    job.end_beat = 1.0f;
    job.tail_mode = RenderTailMode::Wrap;
    return job;
}

// Lists a single level without descending, and subfolders count as names too. The folder must
// exist, since the iterator throws otherwise.
std::set<std::string> file_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class RenderWorker : public ::testing::Test {
protected:
    testing::TempFolder temp;

    // Calls the worker on the test's own thread, so the handle must already be marked finished
    // when the call returns and nothing has to be waited for. The handle is shared because the
    // work takes one reference while the test keeps another to read the result from.
    Result<std::string> run(std::vector<RenderJob> jobs, ExportFormat format) {
        auto handle = std::make_shared<RenderJobHandle>();
        render_worker(RenderWork{std::move(jobs), {}, std::make_shared<EngineHandles>(), format, handle});
        EXPECT_TRUE(handle->finished.load());
        return take_render_result(*handle);
    }
};

TEST_F(RenderWorker, SuccessSaysRenderCompleteAndFormatsAbove2RenderFlac) {
    // The cast gives a format value beyond 2, which is expected to fall through to FLAC.
    const auto result = run({silent_job(temp / "a.flac")}, static_cast<ExportFormat>(7));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, "Render complete");
    const auto sound = testing::read_sound_file(temp / "a.flac");
    ASSERT_TRUE(sound);
    // The mask drops the sample encoding bits and leaves the container type, so the check goes by
    // the file's content and not by its extension.
    EXPECT_EQ(sound->format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    EXPECT_EQ(sound->frames, 4000);
}

TEST_F(RenderWorker, TheFirstFailureEndsTheRender) {
    // A folder where the second file should go: the final rename fails.
    fs::create_directories(temp / "second.wav");
    const auto result =
        run({silent_job(temp / "first.wav"), silent_job(temp / "second.wav"), silent_job(temp / "third.wav")},
            ExportFormat::Wav);
    // The jobs before the failing one keep their finished files, and the ones after it are never
    // begun.
    ASSERT_FALSE(result);
    EXPECT_NE(result.error(), "Render complete");
    EXPECT_TRUE(fs::is_regular_file(temp / "first.wav"));
    EXPECT_FALSE(fs::exists(temp / "third.wav"));
}

// A name of nothing but spaces counts as no name. The fallback number starts at one, so
// track_index 4 is reported as track 5.
TEST(RenderPluginWarning, NamesTheTrackByItsNameElseItsNumber) {
    RenderJob job = silent_job("unused.wav");
    RenderTrack named;
    named.track_index = 0;
    named.name = "Lead Synth";
    named.instrument_path = "synths/Missing/Missing.vst3";
    RenderTrack unnamed = named;
    unnamed.track_index = 4;
    unnamed.name = "  ";
    job.tracks = {named, unnamed};

    std::ostringstream log;
    auto logger = log_target(kLogRender);
    logger->sinks().push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    const auto prepared = instantiate_render_plugins(job, 2);
    // The sink holds a reference to the local stream, while the logger outlives this test; it has
    // to come off before the stream goes away. Popping the last entry relies on nothing else
    // having been added since.
    logger->sinks().pop_back();

    // A plug-in that fails to load still leaves an entry for its track.
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_NE(log.str().find("of track \"Lead Synth\" failed to load"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("of track 5 failed to load"), std::string::npos) << log.str();
}

TEST(RenderResult, AFinishedHandleWithoutAResultIsAFailure) {
    RenderJobHandle handle;
    handle.finished = true;
    EXPECT_FALSE(take_render_result(handle));
}

// Member order matters: the folder comes first because the rest take paths from it, and the
// environment and working directory are redirected before the app is constructed. Destruction runs
// backwards, so the app goes before the old surroundings return and the folder is deleted. The
// output folder is only a path here, which lets tests check whether a start created it.
class RenderCommand : public ::testing::Test {
protected:
    testing::TempFolder temp;
    testing::ScopedEnv appdata{"APPDATA", (temp / "appdata").string()};
    testing::ScopedEnv home{"HOME", (temp / "home").string()};
    testing::ScopedCwd cwd{temp.path()};
    DawApp app;
    fs::path out = temp / "renders";

    RenderCommand() {
        // Short and cheap: half a beat at 8 kHz, no tail.
        app.export_dialog.render_settings.render_sample_rate = 8000;
        app.export_dialog.render_settings.render_end_beats = 0.5f;
        app.export_dialog.render_settings.render_tail_mode = RenderTailMode::Wrap;
        // Tests that set no artist or title find their file under this name, as Demo.wav.
        app.project.name = "Demo";
    }
};

TEST_F(RenderCommand, AStartWhileARenderRunsStartsNothingAndSaysSo) {
    // No thread stands behind this handle; an unfinished handle alone makes a render count as
    // running.
    auto running = std::make_shared<RenderJobHandle>();
    app.export_dialog.render_job = running;
    EXPECT_TRUE(render_in_progress(app));

    // Not a failure of the render that runs: the caller goes on waiting for it.
    const Result<void> second = start_render(app, out);
    EXPECT_TRUE(second);
    EXPECT_EQ(app.status_text, "A render is already running");
    EXPECT_EQ(app.export_dialog.render_job, running);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(RenderCommand, AFinishedRenderBlocksNothing) {
    auto finished = std::make_shared<RenderJobHandle>();
    finished->result = Result<std::string>(fail("disk full"));
    finished->finished = true;
    app.export_dialog.render_job = finished;
    EXPECT_FALSE(render_in_progress(app));

    // Its outcome is shown, and a new render starts.
    ASSERT_TRUE(start_render(app, out));
    EXPECT_EQ(app.status_text, "Render failed: disk full");
    // A different handle shows that the old one was replaced, not reused.
    EXPECT_NE(app.export_dialog.render_job, finished);
    const Result<void> waited = wait_for_render(app);
    ASSERT_TRUE(waited) << waited.error();
    EXPECT_FALSE(app.export_dialog.render_job);
    // Comparing the whole set also proves that no temporary file stayed behind. The listing has to
    // follow the wait, as the file may not be there before.
    EXPECT_EQ(file_names(out), std::set<std::string>{"Demo.wav"});
}

TEST_F(RenderCommand, WaitingWithoutARenderSucceedsAtOnce) { EXPECT_TRUE(wait_for_render(app)); }

TEST_F(RenderCommand, AMissingResultIsReportedAsAFailure) {
    app.export_dialog.render_job = std::make_shared<RenderJobHandle>();
    app.export_dialog.render_job->finished = true;
    EXPECT_FALSE(wait_for_render(app));
    // The handle is dropped on failure too, so a broken render cannot block the next one.
    EXPECT_FALSE(app.export_dialog.render_job);
}

TEST_F(RenderCommand, AFailedRenderIsReportedAsFailed) {
    // A folder occupies the output's name. Starting still succeeds, and the failure surfaces only
    // through the wait.
    fs::create_directories(out / "Demo.wav");
    ASSERT_TRUE(start_render(app, out));
    const Result<void> waited = wait_for_render(app);
    ASSERT_FALSE(waited);
    EXPECT_FALSE(app.export_dialog.render_job);
}

TEST_F(RenderCommand, SplitTracksWritesTheMixAndOneSafelyNamedStemPerTrack) {
    // The lines below index two tracks of the app's initial project.
    ASSERT_GE(app.project.tracks.size(), 2u);
    app.project.artist = "Band";
    app.project.title = "Song/Take 2";
    app.project.tracks[0].name = "Lead: 1";
    app.project.tracks[1].name = "../../escape";
    app.export_dialog.render_settings.split_tracks = true;
    app.export_dialog.render_settings.export_format = ExportFormat::Flac;

    ASSERT_TRUE(start_render(app, out));
    const Result<void> waited = wait_for_render(app);
    ASSERT_TRUE(waited) << waited.error();

    const std::set<std::string> names = file_names(out);
    EXPECT_EQ(names.size(), app.project.tracks.size() + 1);
    // Slashes and colons become underscores while dots and spaces stay. "../../escape" turns into
    // ".._.._escape", a plain file name that can no longer climb out of the folder.
    EXPECT_TRUE(names.count("Band - Song_Take 2.flac"));
    EXPECT_TRUE(names.count("Band - Song_Take 2 - 01_Lead_ 1.flac"));
    EXPECT_TRUE(names.count("Band - Song_Take 2 - 02_.._.._escape.flac"));
    for (const std::string& name : file_names(temp.path())) {
        EXPECT_EQ(name.find(".flac"), std::string::npos) << name << " written beside the render folder";
    }
}

// Refused before anything starts: no render job, and no folder made on the
// way to the refusal.
TEST_F(RenderCommand, AnEscapingFolderOrARenderTooLongForItsFileStartsNothingAndMakesNoFolder) {
    fs::create_directories(temp / "work");
    {
        // With work as the current directory, "../x" resolves to a sibling of it inside the
        // temporary folder. Leaving the block restores the outer directory, which the output
        // folder lies under.
        testing::ScopedCwd inner(temp / "work");
        const Result<void> escaping = start_render(app, "../x");
        ASSERT_FALSE(escaping);
        EXPECT_EQ(escaping.error(), "Output path escapes render base directory");
        EXPECT_FALSE(app.export_dialog.render_job);
        EXPECT_FALSE(fs::exists(temp / "x"));
    }

    // One clip far out on the timeline: days of audio in any format.
    Clip far;
    far.id = 990001;
    // At 120 bpm, ten million beats last 5,000,000 seconds, nearly 58 days.
    far.start_beats = 1.0e7f;
    far.length_beats = 4.0f;
    far.is_midi = true;
    app.project.tracks.at(0).clips.push_back(far);
    // The fixture's end of 0.5 beats would stop the render long before the far clip.
    app.export_dialog.render_settings.render_end_beats = 0.0f;  // to the song's end
    for (const ExportFormat format : {ExportFormat::Wav, ExportFormat::Flac, ExportFormat::Ogg}) {
        app.export_dialog.render_settings.export_format = format;
        const Result<void> too_long = start_render(app, out);
        ASSERT_FALSE(too_long);
        EXPECT_EQ(too_long.error().rfind("Render too long: ", 0), 0u) << too_long.error();
        EXPECT_FALSE(app.export_dialog.render_job);
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(RenderCommand, AnOutputFolderThatCannotBeCreatedIsAnError) {
    // A regular file stands where a parent folder is needed, so creating the subfolder must fail.
    testing::write_text(temp / "file", "x");
    const Result<void> started = start_render(app, temp / "file" / "sub");
    EXPECT_FALSE(started);
    EXPECT_FALSE(app.export_dialog.render_job);
}

}  // namespace
}  // namespace velmora
