// How much a track's working lists must hold, measured from its notes, and
// lists that grow (never shrink) as notes are handed to the engine.

#include "app/mix/track_room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/mix/track_runtime.h"

namespace velmora {
namespace {

// Voice v gets pitch 40 + v, and the cast to a byte wraps that to 0 from v = 216 on. With
// thousands of voices the pitches therefore repeat, which does no harm in a count of events.
std::vector<PianoRollNote> chord_at(float beat, int voices, float length) {
    std::vector<PianoRollNote> notes;
    for (int v = 0; v < voices; ++v) notes.push_back(new_piano_roll_note(beat, length, static_cast<std::uint8_t>(40 + v), 90));
    return notes;
}

std::vector<PianoRollNote> one_per_beat(int beats, float length) {
    std::vector<PianoRollNote> notes;
    for (int b = 0; b < beats; ++b) notes.push_back(new_piano_roll_note(static_cast<float>(b), length, 60, 90));
    return notes;
}

TEST(TrackRoom, TheDensestPassageCountsEveryEventABlockCanMeet) {
    // The seven expected events are three note-ons of the chord at beat 0, plus a note-on and a
    // note-off for each of the two notes added below. The chord's own note-offs at 0.1 lie outside
    // the span of 0.01.
    std::vector<PianoRollNote> before_zero = chord_at(0.0f, 3, 0.1f);
    // Both play, and end, at beat 0.
    before_zero.push_back(new_piano_roll_note(-4.0f, 0.05f, 60, 90));
    before_zero.push_back(new_piano_roll_note(std::nanf(""), 0.05f, 61, 90));
    const struct {
        const char* what;
        std::vector<PianoRollNote> notes;
        double span_beats;
        std::size_t expected;
    } cases[] = {
        {"no notes", {}, 1.0, 0},
        {"a chord's note-ons", chord_at(2.0f, 8, 1.0f), 0.01, 8},
        {"a chord's note-ons and note-offs", chord_at(2.0f, 8, 1.0f), 1.0, 16},
        {"one note's two events", one_per_beat(100, 0.25f), 0.5, 2},
        {"up to the next note-on", one_per_beat(100, 0.25f), 1.0, 3},
        {"notes before beat 0 play at 0", before_zero, 0.01, 7},
    };
    // The span includes its far end: with quarter-beat notes on every beat, a span of 1.0 meets
    // the events at 0, 0.25 and 1.0, so three and not two.
    for (const auto& c : cases) {
        EXPECT_EQ(densest_note_events(NoteList(c.notes), c.span_beats), c.expected) << c.what;
    }
    EXPECT_EQ(densest_note_events(NoteList(), 1.0), 0u);
    // The span is the block's frames plus two, divided by the samples in a beat. A beat length
    // that is not a number counts as one sample, hence 258 beats below.
    EXPECT_DOUBLE_EQ(block_span_beats(256, 24000.0), 258.0 / 24000.0);
    EXPECT_DOUBLE_EQ(block_span_beats(256, std::nan("")), 258.0);  // errs on the roomy side
}

TEST(TrackRoom, ListsGrowForTheBlockDenserNotesAndSamplesAndNeverShrink) {
    Track track;
    track.midi_notes = one_per_beat(16, 0.5f);
    TrackRuntime runtime = new_track_runtime(track);
    TrackEngineState& state = *runtime.state;
    // Reads the capacity afresh under the lock, since each step below may have replaced the
    // storage.
    const auto event_room = [&] { return state.scratch.lock()->block_events.capacity(); };
    EXPECT_GE(event_room(), kBlockEventRoom);

    // Playback is prepared for blocks of 8192 stereo frames.
    prepare_track_playback(runtime, {8192, 2, 24000.0});
    EXPECT_GE(state.scratch.lock()->track_buffer.capacity(), 16384u);
    EXPECT_GE(state.scratch.lock()->plugin_buffer.capacity(), 8192u * kMaxInstrumentChannels);
    EXPECT_GE(state.output.lock()->capacity(), 16384u);

    // The notes last 0.001 beat, so each note-on falls in the same block as its note-off: 4000
    // notes make 8000 events.
    track.midi_notes = chord_at(4.0f, 4000, 0.001f);
    set_runtime_notes(runtime, track);  // a denser passage arrives by an edit
    EXPECT_EQ(state.room.note_events, 8000u);
    EXPECT_GE(event_room(), kBlockEventRoom + 8000);
    EXPECT_GE(state.scratch.lock()->note_positions.capacity(), 8000u);

    track.midi_notes = one_per_beat(4, 0.5f);
    set_runtime_notes(runtime, track);
    // Four sparse notes need far less room, but the capacity gained from the dense chord must
    // still be there.
    EXPECT_GE(event_room(), kBlockEventRoom + 8000);

    track.quillsynth = default_quillsynth_state();
    // No audio is loaded for these entries, so the room has to follow the number of samples in the
    // settings, not the number decoded.
    track.quillsynth->samples.assign(300, {"missing.wav", "s", 60, 1, 0, 0, 1, {0, 0, 0}});
    Locked<AudioCache> cache;
    apply_quillsynth_state(runtime, track, true, cache);
    EXPECT_GE(state.scratch.lock()->sampler_audio.capacity(), 300u);
}

}  // namespace
}  // namespace velmora
