// Linked copies of a MIDI clip take the edited clip's notes in its window,
// each placed at its own start; and the command that does it after a note
// edit of the piano roll.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/note_flattening.h"
#include "app/piano_roll/linked_clip_commands.h"
#include "app/piano_roll/linked_clips.h"
#include "arranger/clip_commands_fixture.h"

namespace velmora {
namespace {

using testing::midi;
using testing::note;
using testing::spans;
using testing::track_of;

using Spans = std::vector<std::pair<float, float>>;

Clip linked(Clip clip, std::optional<std::uint64_t> link) {
    clip.link_id = link;
    return clip;
}

// Keyed by clip id across all tracks, so ids must be unique within a case or a later clip would
// hide an earlier one. Clips without notes get an entry too, which exposes notes written to a clip
// that should have stayed empty.
std::map<std::uint64_t, Spans> spans_by_clip(const std::vector<Track>& tracks) {
    std::map<std::uint64_t, Spans> out;
    for (const Track& track : tracks) {
        for (const Clip& clip : track.clips) out[clip.id] = spans(clip.midi_notes);
    }
    return out;
}

TEST(CropClipNotes, CopiesTheWindowsNotesToEachLinkedCopyOnTheTrack) {
    struct Case {
        std::string name;
        std::vector<Track> tracks;
        std::size_t track;
        std::uint64_t clip;
        bool changed;
        // Expected notes of the clips that change; the others keep theirs.
        std::map<std::uint64_t, Spans> after;
    };
    const Clip other_link = linked(midi(4, 30, 4, {note(30, 1)}), 8);
    // A copied note moves by the difference between the two clips' starts. In the first case the
    // window is beats 8 to 12 and the copy starts at 20, so 9 becomes 21; 7.5 would become 19.5
    // and is held at 20 with its full length of 1. Clip 4 has another link id and clip 5 is on
    // another track, so both stay as they are. In the third case one note ends exactly where the
    // window starts and the other starts where it ends: neither counts as inside, and the copy is
    // not emptied.
    const std::vector<Case> cases{
        {"copies later and earlier, a note hanging in from the left starts at the copy's start",
         {track_of({linked(midi(1, 8, 4, {note(7.5f, 1), note(9, 0.5f), note(11.5f, 2)}), 7),
                    linked(midi(2, 20, 4), 7), linked(midi(3, 2, 4, {note(2, 3)}), 7), other_link}),
          track_of({linked(midi(5, 40, 4), 7)}, 1)},
         0, 1, true,
         {{2, {{20, 1}, {21, 0.5f}, {23.5f, 2}}}, {3, {{2, 1}, {3, 0.5f}, {5.5f, 2}}}}},
        {"a copy before beat 0 puts no note before it",
         {track_of({linked(midi(1, 4, 4, {note(4, 1), note(6, 1)}), 7), linked(midi(2, -3, 4), 7)})},
         0, 1, true,
         {{2, {{0, 1}, {0, 1}}}}},
        {"notes all outside the window leave the copies as they are",
         {track_of({linked(midi(1, 4, 4, {note(0, 4), note(8, 1)}), 7), linked(midi(2, 12, 4, {note(12, 1)}), 7)})},
         0, 1, false, {}},
        {"a clip without a link id changes nothing",
         {track_of({midi(1, 4, 4, {note(4, 1)}), linked(midi(2, 12, 4, {note(12, 1)}), 7)})}, 0, 1, false, {}},
        {"copies already in step are no change",
         {track_of({linked(midi(1, 4, 4, {note(5, 1)}), 7), linked(midi(2, 12, 4, {note(13, 1)}), 7)})},
         0, 1, false, {}},
        {"a missing clip or track changes nothing",
         {track_of({linked(midi(1, 4, 4, {note(4, 1)}), 7), linked(midi(2, 12, 4), 7)})}, 0, 9, false, {}},
        {"", {track_of({linked(midi(1, 4, 4, {note(4, 1)}), 7), linked(midi(2, 12, 4), 7)})}, 3, 1, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<Track> tracks = c.tracks;
        // Expectations start from the state before the call and only the listed clips are
        // replaced, so a stray change to the source clip or to an unrelated one fails the case.
        std::map<std::uint64_t, Spans> expected = spans_by_clip(c.tracks);
        for (const auto& [id, notes] : c.after) expected[id] = notes;
        // The result tells whether any note really changed, not whether copies were found: copies
        // already in step give false.
        EXPECT_EQ(crop_clip_notes(tracks, c.track, c.clip), c.changed) << c.name;
        EXPECT_EQ(spans_by_clip(tracks), expected) << c.name;
    }
}

// The table above compares starts and lengths only; here whole notes are compared. The copy starts
// 8 beats after the source, so the note at 5 lands on 13, and the source keeps its own note.
TEST(CropClipNotes, CopiesKeepEveryFieldOfANoteButItsStart) {
    PianoRollNote edited = new_piano_roll_note(5, 1, 72, 33);
    edited.pan = -0.5f;
    edited.cutoff = 0.9f;
    edited.resonance = 0.2f;
    std::vector<Track> tracks{track_of({linked(midi(1, 4, 4, {edited}), 7), linked(midi(2, 12, 4), 7)})};
    ASSERT_TRUE(crop_clip_notes(tracks, 0, 1));
    PianoRollNote expected = edited;
    expected.start_beats = 13;
    EXPECT_EQ(tracks[0].clips[1].midi_notes, std::vector<PianoRollNote>{expected});
    EXPECT_EQ(tracks[0].clips[0].midi_notes, std::vector<PianoRollNote>{edited});
}

class UpdateLinkedClips : public testing::ClipCommandsTest {};

TEST_F(UpdateLinkedClips, UpdatesTheSelectedClipsCopiesMarksChangedAndIsHeard) {
    use_tracks({track_of({}), track_of({linked(midi(1, 0, 4, {note(1, 1)}), 7), linked(midi(2, 8, 4), 7)})});
    app.selected_clip = 1;
    const std::size_t undo_before = app.history.undo_stack.size();
    update_linked_clips(app, 1);
    EXPECT_EQ(spans(clip_with(2)->midi_notes), (Spans{{9, 1}}));
    EXPECT_TRUE(app.dirty);
    // The engine's list for the track holds the source's note and the copy's, which shows that the
    // update reached playback as well as the project.
    EXPECT_EQ(spans(engine_notes(1)), (Spans{{1, 1}, {9, 1}}));
    // The note edit before it took the gesture's undo entry.
    EXPECT_EQ(app.history.undo_stack.size(), undo_before);
}

TEST_F(UpdateLinkedClips, DoesNothingUnlessTheSelectedClipIsFirstFoundOnThatTrack) {
    struct Case {
        std::optional<std::uint64_t> selected;
        std::size_t track;
    };
    // In turn: no clip selected, clip 1 selected but track 0 named while it lies on track 1, and
    // an id that no clip has. The tracks match those of the test above, where selecting clip 1 and
    // naming track 1 does update the copy.
    for (const Case c : {Case{std::nullopt, 1}, Case{1, 0}, Case{42, 1}}) {
        use_tracks({track_of({}), track_of({linked(midi(1, 0, 4, {note(1, 1)}), 7), linked(midi(2, 8, 4), 7)})});
        app.selected_clip = c.selected;
        update_linked_clips(app, c.track);
        EXPECT_TRUE(clip_with(2)->midi_notes.empty());
        EXPECT_FALSE(app.dirty);
    }
}

TEST_F(UpdateLinkedClips, CopiesThatWouldPassTheTracksNoteLimitAreRefused) {
    // A copy looping every tenth of a beat over a million beats would play
    // the copied note ten million times.
    Clip copy = linked(midi(2, 10, 1e6f), 7);
    // The copied note lasts 0.05 beats from the copy's start, so it fits inside the tenth of a
    // beat that repeats. 1e6 / 0.1 gives the ten million repeats.
    copy.midi_source_beats = 0.1f;
    use_tracks({track_of({linked(midi(1, 0, 1, {note(0, 0.05f)}), 7), copy})});
    app.selected_clip = 1;
    update_linked_clips(app, 0);
    // A refusal leaves the copy without notes and the project unmarked; the status text is the
    // only trace the user sees.
    EXPECT_TRUE(clip_with(2)->midi_notes.empty());
    EXPECT_FALSE(app.dirty);
    EXPECT_NE(app.status_text.find("Linked clips not updated"), std::string::npos) << app.status_text;
    // The project still passes the limit check after the refusal, so the oversized copy was not
    // left behind in it.
    EXPECT_TRUE(check_flattened_note_limits(app.project.tracks).ok());
}

}  // namespace
}  // namespace velmora
