// Looping MIDI clips at their edges: where the copies start and stop, what
// they keep, and when a clip's notes stop it from looping.

#include <gtest/gtest.h>

#include <tuple>

#include "app/model/note_flattening.h"

namespace velmora {
namespace {

// Note starts share the clip's timeline and are not offsets into it: a note half a beat into a
// clip at 4 is given as 4.5.
Clip midi_clip(float start, float length, std::optional<float> source, std::vector<PianoRollNote> notes) {
    Clip clip;
    clip.is_midi = true;
    clip.start_beats = start;
    clip.length_beats = length;
    clip.midi_source_beats = source;
    clip.midi_notes = std::move(notes);
    return clip;
}

PianoRollNote note(float start, float length, std::uint8_t key = 60) { return new_piano_roll_note(start, length, key, 100); }

// (start, length, key) of every flattened note, in list order.
using Flat = std::vector<std::tuple<float, float, int>>;

// Velocity and the shaping parameters are dropped here, so tests that care about them must compare
// whole notes.
Flat flatten(std::vector<Clip> clips) {
    Track track;
    track.clips = std::move(clips);
    Flat flat;
    for (const PianoRollNote& n : flatten_track_notes(track)) flat.emplace_back(n.start_beats, n.length_beats, n.midi_note);
    return flat;
}

struct FlattenCase {
    const char* name;
    std::vector<Clip> clips;
    Flat expected;
};

// In the first case the period is 4, so copies are shifted by 0, 4 and 8. The note at 1 plays at
// 1, 5 and 9, while the one at 3.5 stops after 7.5, because 11.5 lies beyond the clip's end at 10.
// In the second, the clip spans 4 to 10 and 10.5 is dropped the same way. The case with equal
// starts needs a stable sort: key 40 moves to the front, but 70, 71 and 50 stay in the order they
// were listed.
TEST(NoteFlatteningEdges, WhereCopiesStartAndStop) {
    const std::vector<FlattenCase> cases = {
        {"copies reach past the clip's end, none starts at or after it",
         {midi_clip(0, 10, 4, {note(1, 0.5f, 60), note(3.5f, 2, 62)})},
         {{1, 0.5f, 60}, {3.5f, 2, 62}, {5, 0.5f, 60}, {7.5f, 2, 62}, {9, 0.5f, 60}}},
        {"offsets count from a clip that does not start at 0",
         {midi_clip(4, 6, 2, {note(4.5f, 1)})},
         {{4.5f, 1, 60}, {6.5f, 1, 60}, {8.5f, 1, 60}}},
        {"a note exactly one period after the start keeps the clip from looping",
         {midi_clip(0, 10, 4, {note(0, 1, 60), note(4, 1, 62)})},
         {{0, 1, 60}, {4, 1, 62}}},
        {"a clip that does not loop is not trimmed to its bounds",
         {midi_clip(2, 1, std::nullopt, {note(2, 5, 60)})},
         {{2, 5, 60}}},
        {"a source length of 0 means no loop",
         {midi_clip(0, 8, 0.0f, {note(1, 1, 60)})},
         {{1, 1, 60}}},
        {"equal starts keep the order of clips, then of notes",
         {midi_clip(0, 4, std::nullopt, {note(2, 1, 70), note(2, 1, 71)}),
          midi_clip(0, 4, std::nullopt, {note(2, 1, 50), note(1, 1, 40)})},
         {{1, 1, 40}, {2, 1, 70}, {2, 1, 71}, {2, 1, 50}}},
        {"clips without notes add nothing", {midi_clip(0, 4, 2, {}), midi_clip(4, 4, std::nullopt, {})}, {}},
    };
    for (const FlattenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact float equality works because the starts and lengths are halves or whole beats,
        // which add without rounding.
        EXPECT_EQ(flatten(c.clips), c.expected);
    }
}

TEST(NoteFlatteningEdges, CopiesKeepEveryFieldButTheStart) {
    // Every parameter is set away from what new_piano_roll_note gives, so a copy rebuilt from
    // start, length, key and velocity alone would not match.
    PianoRollNote shaped = new_piano_roll_note(0.5f, 0.25f, 72, 33);
    shaped.pan = -0.5f;
    shaped.cutoff = 0.9f;
    shaped.resonance = 0.3f;
    Track track;
    track.clips = {midi_clip(0, 3, 1, {shaped})};

    const std::vector<PianoRollNote> flat = flatten_track_notes(track);

    ASSERT_EQ(flat.size(), 3u);
    for (std::size_t k = 0; k < flat.size(); ++k) {
        PianoRollNote expected = shaped;
        // With a period of 1 in a clip of 3 beats, the copies start at 0.5, 1.5 and 2.5.
        expected.start_beats = 0.5f + static_cast<float>(k);
        EXPECT_EQ(flat[k], expected);
    }
}

TEST(NoteFlatteningEdges, LoopPeriod) {
    EXPECT_EQ(midi_clip_loop_length(midi_clip(0, 10, 4, {note(1, 1)})), 4.0f);
    EXPECT_EQ(midi_clip_loop_length(midi_clip(0, 10, std::nullopt, {note(1, 1)})), 10.0f);
    // A negative source length gives no period at all; it does not fall back to the clip's length
    // as an absent one does.
    EXPECT_EQ(midi_clip_loop_length(midi_clip(0, 10, -1.0f, {note(1, 1)})), std::nullopt);
    // Notes must start before the period ends: 4 is already outside a loop running from 0 to 4.
    EXPECT_EQ(midi_clip_loop_length(midi_clip(0, 10, 4, {note(4, 1)})), std::nullopt);
    EXPECT_EQ(midi_clip_loop_length(midi_clip(0, 10, 4, {})), 4.0f);  // no notes to object
}

}  // namespace
}  // namespace velmora
