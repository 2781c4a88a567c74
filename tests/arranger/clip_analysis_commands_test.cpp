// Requesting clip analyses and collecting them into the project.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <memory>

#include "arranger/clip_commands_fixture.h"
#include "support/analysis_signals.h"
#include "support/sound_writer.h"
#include "support/wait_until.h"
#include "app/arranger/clip_analysis_commands.h"
#include "app/arranger/clip_edit_commands.h"
#include "app/arranger/file_drop_commands.h"
#include "app/shell/daw_app_commands.h"

namespace velmora {
namespace {

using testing::audio;
using testing::track_of;

// Drives clip analysis from request to result on a real application. A request marks the clip's id
// as pending and sets the status text; the outcome reaches the project only when the test thread
// polls, which writes tempo, beats and key into the clip or reports a failure. The tests therefore
// share one order: write a synthesized sound file, install the tracks, which also marks the
// project clean, request, then collect until nothing is pending, and only then look at clip,
// status and dirty flag. The last test leaves out the collecting and destroys the application
// while requests are outstanding.
class ClipAnalysisCommandsTest : public testing::ClipCommandsTest {
protected:
    // A six-second drum loop at 128 BPM under an A4 held 20 cents sharp.
    std::filesystem::path write_loop(const std::string& name) {
        const std::uint32_t rate = 44100;
        std::vector<float> samples = testing::drum_loop(128.0, rate, 6.0);
        // The pitch is a MIDI note number, where 69 is A4 and 1 is a semitone, so the extra 0.2 is
        // the 20 cents.
        testing::add_tone(samples, 0, samples.size(), testing::midi_hz(69.2), rate, 0.2f);
        const auto path = temp / name;
        testing::write_floats(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, samples);
        return path;
    }

    // Polling is part of the waiting condition: each attempt first takes in what has finished,
    // then looks whether a clip is still pending. Failed and dropped analyses clear their mark
    // too, so this also ends for them.
    bool collect_all() {
        return testing::wait_until([&] {
            poll_clip_analysis(app);
            return app.clip_caches.analysis_pending.empty();
        });
    }
};

TEST_F(ClipAnalysisCommandsTest, AFinishedAnalysisIsWrittenIntoItsClipAndMarksTheProjectChanged) {
    const auto loop = write_loop("loop.wav");
    use_tracks({track_of({audio(1, 0.0f, 8.0f, loop.string())})});
    const std::size_t undo_entries = app.history.undo_stack.size();

    request_clip_analysis(app, 1, loop);
    EXPECT_EQ(app.status_text, "Analyzing clip...");
    EXPECT_TRUE(app.clip_caches.analysis_pending.contains(1));
    // A different text makes a second start visible, as it would put "Analyzing clip..." back.
    app.status_text = "Something else";
    request_clip_analysis(app, 1, loop);  // already pending: nothing happens
    EXPECT_EQ(app.status_text, "Something else");

    ASSERT_TRUE(collect_all());
    EXPECT_EQ(app.status_text, "Analysis complete");
    const Clip* clip = clip_with(1);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->audio_bpm.has_value());
    EXPECT_NEAR(*clip->audio_bpm, 128.0f, 0.5f);
    ASSERT_TRUE(clip->audio_source_beats.has_value());
    // Six seconds at 128 beats per minute are 12.8 beats. This is the length of the file's
    // material and is independent of the 8 beats the clip covers on the track.
    EXPECT_NEAR(*clip->audio_source_beats, 6.0f * 128.0f / 60.0f, 0.05f);
    EXPECT_TRUE(clip->audio_key.has_value());
    EXPECT_EQ(clip->audio_key_source, clip->audio_key);
    EXPECT_LT(clip->audio_fine_pitch_cents, 0.0f);  // sharp material is corrected downwards
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(app.history.undo_stack.size(), undo_entries);
}

TEST_F(ClipAnalysisCommandsTest, AnUnreadableFileReportsWhyAndChangesNothing) {
    testing::write_text(temp / "broken.wav", "RIFF....WAVE but nothing else");
    use_tracks({track_of({audio(1, 0.0f, 4.0f, (temp / "broken.wav").string())})});
    // A copy, because clip_with points into the project and would show later changes on both sides
    // of the comparison.
    const Clip before = *clip_with(1);

    request_clip_analysis(app, 1, temp / "broken.wav");
    ASSERT_TRUE(collect_all());
    EXPECT_TRUE(app.status_text.starts_with("Analyze failed: ")) << app.status_text;
    EXPECT_GT(app.status_text.size(), std::string("Analyze failed: ").size());
    EXPECT_EQ(*clip_with(1), before);
    EXPECT_FALSE(app.dirty);
}

TEST_F(ClipAnalysisCommandsTest, ResultsForDeletedClipsOrReplacedFilesAreDropped) {
    const auto loop = write_loop("loop.wav");
    const auto other = write_loop("other.wav");
    use_tracks({track_of({audio(1, 0.0f, 8.0f, loop.string()), audio(2, 8.0f, 8.0f, loop.string())})});

    request_clip_analysis(app, 1, loop);
    request_clip_analysis(app, 2, loop);
    // Taking clip 1 out first moves clip 2 to index 0 of the track, which the next line relies on.
    take_clip(app, 1);
    app.project.tracks[0].clips[0].audio_path = other.string();  // clip 2 now plays another file
    // The edits above are not under test, so the flag is cleared to let only the collecting set
    // it.
    mark_clean(app);
    const Clip before = *clip_with(2);

    ASSERT_TRUE(collect_all());
    EXPECT_EQ(*clip_with(2), before);
    EXPECT_FALSE(app.dirty);
    // A dropped result does not announce itself, so the text of the last request stays.
    EXPECT_EQ(app.status_text, "Analyzing clip...");

    // With the pending mark gone, the clip can be analysed again.
    request_clip_analysis(app, 2, other);
    ASSERT_TRUE(collect_all());
    EXPECT_TRUE(clip_with(2)->audio_bpm.has_value());
}

TEST_F(ClipAnalysisCommandsTest, ADroppedFileIsAnalysedAsItsCopy) {
    const auto loop = write_loop("loop.wav");
    use_tracks({track_of({})});
    app.project_path = (temp / "project").string();

    // The drop requests the analysis itself. Since results for a path the clip no longer plays are
    // dropped, a completed analysis also shows that the requested path is the one stored in the
    // clip.
    ASSERT_TRUE(drop_file_on_track(app, 0, 0.0f, loop).ok());
    ASSERT_TRUE(app.selected_clip.has_value());
    EXPECT_TRUE(app.clip_caches.analysis_pending.contains(*app.selected_clip));
    ASSERT_TRUE(collect_all());
    EXPECT_EQ(app.status_text, "Analysis complete");
    ASSERT_TRUE(clip_with(*app.selected_clip)->audio_bpm.has_value());
    EXPECT_NEAR(*clip_with(*app.selected_clip)->audio_bpm, 128.0f, 0.5f);
}

TEST_F(ClipAnalysisCommandsTest, ClosingTheApplicationWaitsForTheAnalysisUnderWay) {
    const std::uint32_t rate = 48000;
    const auto long_loop = temp / "long.wav";
    testing::write_floats(long_loop, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, rate,
                          testing::drum_loop(100.0, rate, 40.0));
    // A separate application on the heap can be destroyed in the middle of the test while the
    // fixture's own one lives on.
    auto closing = std::make_unique<DawApp>();
    request_clip_analysis(*closing, 1, long_loop);
    request_clip_analysis(*closing, 2, long_loop);
    // Destroying the application joins its worker; a detached one would
    // still be reading the file after the folder below is gone.
    closing.reset();
    std::filesystem::remove(long_loop);
}

}  // namespace
}  // namespace velmora
