// What the host does with the block's output: the edit is saved and undone
// one gesture at a time and reaches the engine; an analysis request starts
// the analysis or says why it cannot.

#include <gtest/gtest.h>

#include <vector>

#include "app/project_commands/undo_commands.h"
#include "parameters/clip_properties_frames.h"

namespace velmora {
namespace {

using testing::audio;

class ClipPropertiesCommands : public testing::ClipPropertiesFrames {
protected:
    ClipPropertiesCommands() { show({audio(7, 0, 8, "take.wav", "Take"), audio(8, 8, 8, "other.wav", "Other")}); }
};

TEST_F(ClipPropertiesCommands, ADragIsOneUndoEntryAndEachDragItsOwn) {
    drag(right_of("Gain", 100.0f), ImVec2(20.0f, 0.0f), 6);
    const float dragged = shown().audio_gain;
    EXPECT_NE(dragged, 1.0f);
    EXPECT_TRUE(app.dirty);
    EXPECT_EQ(app.history.undo_stack.size(), 1u);

    // A drag of a drag field, the same.
    drag(at_label("0.00"), ImVec2(5.0f, 0.0f), 6);
    EXPECT_NEAR(shown().audio_offset_beats, 3.0f, 0.051f);
    EXPECT_EQ(app.history.undo_stack.size(), 2u);

    undo(app);
    EXPECT_EQ(shown().audio_offset_beats, 0.0f);
    EXPECT_EQ(shown().audio_gain, dragged);
    undo(app);
    EXPECT_EQ(shown().audio_gain, 1.0f);
}

TEST_F(ClipPropertiesCommands, APressThatChangesNothingTakesNoEntry) {
    // Pressing a drag field without moving it, and clicking Clear while
    // disabled, leave the history and the changed flag alone.
    click(at_label("0.00"));
    click(at_label("Clear"));
    EXPECT_TRUE(app.history.undo_stack.empty());
    EXPECT_FALSE(app.dirty);
}

TEST_F(ClipPropertiesCommands, EachClickIsItsOwnEntry) {
    click(at_label("+"));
    click(at_label("+"));
    EXPECT_EQ(shown().audio_key, 2);
    EXPECT_EQ(app.history.undo_stack.size(), 2u);
    undo(app);
    EXPECT_EQ(shown().audio_key, 1);
}

TEST_F(ClipPropertiesCommands, TypingIntoAFieldIsOneEntry) {
    ctrl_click(at_label("1.00"));
    type("2.5");
    EXPECT_FLOAT_EQ(shown().audio_time_mul, 2.5f);
    click(ImVec2(1100.0f, 750.0f));  // elsewhere: the field lets go
    EXPECT_EQ(app.history.undo_stack.size(), 1u);
}

TEST_F(ClipPropertiesCommands, AnEditWhilePlayingReachesTheEngineAtOnce) {
    play_with_stale_schedule();
    click(at_label("-"));
    const std::vector<std::uint64_t> ids = scheduled_ids();
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{7, 8}));
}

TEST_F(ClipPropertiesCommands, TheEditFindsItsClipByIdAfterTheListChanged) {
    AudioClipPropertiesResult result;
    Clip edited = shown();
    edited.audio_gain = 0.5f;
    result.edited = edited;
    // Another clip went in front of it after the frame drew.
    app.project.tracks[0].clips.insert(app.project.tracks[0].clips.begin(), audio(9, 20, 4, "late.wav", "Late"));

    apply_audio_clip_properties(app, inputs, result);

    EXPECT_EQ(clip_with(7)->audio_gain, 0.5f);
    EXPECT_EQ(clip_with(9)->audio_gain, 1.0f);
}

TEST_F(ClipPropertiesCommands, AnalysisWithoutAFileSaysSoAndWithOneIsQueued) {
    click(at_label("Analyze"));
    EXPECT_EQ(app.status_text, "Analyze failed: clip has no audio file");
    EXPECT_TRUE(app.clip_caches.analysis_pending.empty());

    inputs.file = temp / "take.wav";
    click(at_label("Analyze"));
    EXPECT_EQ(app.status_text, "Analyzing clip...");
    EXPECT_TRUE(app.clip_caches.analysis_pending.contains(7));
    // Asking is no edit.
    EXPECT_TRUE(app.history.undo_stack.empty());
}

}  // namespace
}  // namespace velmora
