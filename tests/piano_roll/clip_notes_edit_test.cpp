// The guard every note edit passes: an edit that would make a track play
// more notes than the loader accepts is put back and refused, the keyboard's
// note commands included; a project already past the limit stays editable.

#include <gtest/gtest.h>

#include <vector>

#include "app/model/note_flattening.h"
#include "app/piano_roll/clip_notes_edit.h"
#include "app/shell/shortcut_commands.h"
#include "arranger/clip_commands_fixture.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::track_of;

// One beat of notes that would loop over five million beats: while a note
// lies outside the first beat the clip does not loop and plays three notes.
Clip looping_clip_held_by_an_outside_note() {
    Clip clip = midi(1, 0, 5'000'000.0f, {note(0, 0.5f, 60), note(0.5f, 0.5f, 62), note(10, 1, 64)});
    clip.midi_source_beats = 1.0f;
    return clip;
}

class NoteLimitGuard : public testing::ClipCommandsTest {
protected:
    void SetUp() override {
        use_tracks({track_of({looping_clip_held_by_an_outside_note()})});
        app.selected_clip = 1;
        app.selected_track = 0;
    }
    const std::vector<PianoRollNote>& notes() const { return app.project.tracks[0].clips[0].midi_notes; }

    void expect_refused(const std::vector<PianoRollNote>& before) {
        EXPECT_EQ(notes(), before);
        EXPECT_TRUE(app.history.undo_stack.empty());
        EXPECT_FALSE(app.dirty);
        EXPECT_EQ(app.status_text.rfind("Edit refused: Clip \"Clip\" (id 1) on track 1", 0), 0u) << app.status_text;
        EXPECT_EQ(engine_notes(0).size(), 3u);
    }
};

TEST_F(NoteLimitGuard, KeyboardDeleteAndNudgeThatWouldStartTheLoopAreRefused) {
    const std::vector<PianoRollNote> before = notes();
    app.piano_roll.selected_notes = {2};
    delete_selected_notes(app);
    expect_refused(before);

    app.piano_roll.selected_notes = {2};
    nudge_selected_notes(app, {-10.0f, 0});  // into the loop's first beat
    expect_refused(before);

    // Edits that keep the clip from looping go through as before.
    app.piano_roll.selected_notes = {2};
    nudge_selected_notes(app, {1.0f, 0});
    EXPECT_EQ(notes()[2].start_beats, 11.0f);
    app.piano_roll.selected_notes = {0};
    delete_selected_notes(app);
    EXPECT_EQ(notes().size(), 2u);
    EXPECT_EQ(app.history.undo_stack.size(), 2u);
}

TEST_F(NoteLimitGuard, AProjectAlreadyPastTheLimitStaysEditable) {
    // Made elsewhere: the loop already runs (no note outside it).
    app.project.tracks[0].clips[0].midi_notes.pop_back();
    ASSERT_FALSE(check_flattened_note_limits(app.project.tracks).ok());

    EXPECT_TRUE(edit_clip_notes(app, UndoStep::Snapshot, NotesReach::Clip, 1, [](std::vector<PianoRollNote>& n) {
        n[0].velocity = 5;
        return true;
    }));
    EXPECT_EQ(notes()[0].velocity, 5);
}

TEST_F(NoteLimitGuard, NothingHappensForAMissingOrAudioClip) {
    use_tracks({track_of({testing::audio(3, 0, 4)})});
    const auto touch = [](std::vector<PianoRollNote>& n) {
        n.push_back(note(0, 1));
        return true;
    };
    EXPECT_FALSE(edit_clip_notes(app, UndoStep::Snapshot, NotesReach::Track, 3, touch));
    EXPECT_FALSE(edit_clip_notes(app, UndoStep::Snapshot, NotesReach::Track, 99, touch));
    EXPECT_TRUE(app.project.tracks[0].clips[0].midi_notes.empty());
    EXPECT_FALSE(app.dirty);
}

}  // namespace
}  // namespace velmora
