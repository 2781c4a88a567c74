// The render looks up each block's notes through an index; the events made
// from them must be exactly those made from all of the track's notes.

#include <gtest/gtest.h>

#include <vector>

#include "app/mix/note_events.h"
#include "app/render/render_note_index.h"

namespace velmora {
namespace {

// Unsorted, overlapping, zero-length, negative, repeated and far-away notes.
std::vector<PianoRollNote> awkward_notes() {
    std::vector<PianoRollNote> notes;
    for (int i = 0; i < 40; ++i) {
        notes.push_back(new_piano_roll_note(static_cast<float>((i * 7) % 40) * 0.25f, 0.3f + 0.1f * static_cast<float>(i % 5),
                                            static_cast<std::uint8_t>(40 + i), 100));
    }
    notes.push_back(new_piano_roll_note(2.0f, 0.0f, 60, 90));      // ends where it starts
    notes.push_back(new_piano_roll_note(2.0f, 0.5f, 60, 91));      // same key, same start
    notes.push_back(new_piano_roll_note(-1.0f, 1.5f, 61, 92));     // starts before the song
    notes.push_back(new_piano_roll_note(-3.0f, 1.0f, 62, 93));     // over before the song
    notes.push_back(new_piano_roll_note(1.0f, 1.0f, 63, 94));      // ends where the next begins
    notes.push_back(new_piano_roll_note(2.0f, 1.0f, 63, 95));
    notes.push_back(new_piano_roll_note(5000.0f, 1.0f, 64, 96));   // far after the range
    notes.push_back(new_piano_roll_note(1.0f, 1.0f, 63, 94));      // a duplicate
    return notes;
}

TEST(RenderNoteIndex, EachBlocksEventsAreThoseOfAllTheNotes) {
    const std::vector<PianoRollNote> notes = awkward_notes();
    struct Case {
        double samples_per_beat;
        std::uint64_t first_sample;
        std::uint64_t block_frames;
    };
    // Whole and fractional tempos, a start mid-song, blocks of 1 sample up.
    const Case cases[] = {{1000.0, 0, 64}, {1000.0, 0, 1}, {24000.0, 0, 512}, {733.3, 1500, 37}, {1000.0, 2000, 1000}};
    for (const Case& c : cases) {
        RenderNoteIndex index = index_render_notes(notes, c.samples_per_beat, c.first_sample);
        std::size_t with_events = 0;
        // Twelve beats: every note but the far one has its events inside.
        const auto range_end = c.first_sample + static_cast<std::uint64_t>(12.0 * c.samples_per_beat);
        for (std::uint64_t start = c.first_sample; start < range_end; start += c.block_frames) {
            const std::uint64_t end = start + c.block_frames;
            std::vector<MidiEvent> expected;
            collect_clip_note_events(notes, start, end, c.samples_per_beat, expected);
            std::vector<MidiEvent> actual;
            collect_clip_note_events(notes_in_block(index, notes, start, end), start, end, c.samples_per_beat, actual);
            ASSERT_EQ(actual, expected) << "tempo " << c.samples_per_beat << " block at " << start;
            with_events += expected.empty() ? 0 : 1;
        }
        EXPECT_GT(with_events, 5u) << "tempo " << c.samples_per_beat;
    }
}

TEST(RenderNoteIndex, ANoteWithBothEventsInOneBlockIsListedOnce) {
    const std::vector<PianoRollNote> notes = {new_piano_roll_note(0.5f, 0.01f, 60, 100)};
    RenderNoteIndex index = index_render_notes(notes, 1000.0, 0);
    EXPECT_TRUE(notes_in_block(index, notes, 0, 400).empty());
    EXPECT_EQ(notes_in_block(index, notes, 400, 800).size(), 1u);
    EXPECT_TRUE(notes_in_block(index, notes, 800, 1200).empty());
}

}  // namespace
}  // namespace velmora
