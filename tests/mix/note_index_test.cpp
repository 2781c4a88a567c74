// A track's notes are indexed once, by beats; each block then looks only at
// the notes with an event in it. The events must be exactly those made from
// every note of the track, at any tempo and for blocks in any order.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/mix/note_events.h"
#include "app/mix/note_index.h"

namespace velmora {
namespace {

// Unsorted, overlapping, zero-length, negative, NaN, repeated and far-away notes.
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
    notes.push_back(new_piano_roll_note(3.0f, -0.5f, 64, 96));     // ends before it starts
    notes.push_back(new_piano_roll_note(NAN, 1.0f, 65, 97));       // no start at all: sample 0
    notes.push_back(new_piano_roll_note(1.5f, NAN, 66, 98));       // no length
    notes.push_back(new_piano_roll_note(5000.0f, 1.0f, 67, 99));   // far after the range
    notes.push_back(new_piano_roll_note(1.0f, 1.0f, 63, 94));      // a duplicate
    return notes;
}

std::vector<MidiEvent> indexed_events(const NoteList& notes, std::uint64_t start, std::uint64_t end, double spb) {
    std::vector<std::uint32_t> positions;
    std::vector<MidiEvent> events;
    collect_indexed_note_events(*notes, notes.index(), start, end, spb, positions, events);
    return events;
}

TEST(NoteIndex, EveryBlocksEventsAreThoseOfAllTheNotesAtAnyTempo) {
    // One index for every tempo: the playback tempo may change at any time.
    const NoteList notes(awkward_notes());
    struct Case {
        double samples_per_beat;
        std::uint64_t first_sample;
        std::uint64_t block_frames;
    };
    // Whole and fractional tempos, a start mid-song, blocks of 1 sample up.
    const Case cases[] = {{1000.0, 0, 64}, {1000.0, 0, 1}, {24000.0, 0, 512}, {733.3, 1500, 37}, {1000.0, 2000, 1000},
                          {0.5, 0, 1}};
    for (const Case& c : cases) {
        std::size_t with_events = 0;
        // Twelve beats: every note but the far one has its events inside.
        const auto range_end = c.first_sample + static_cast<std::uint64_t>(12.0 * c.samples_per_beat);
        for (std::uint64_t start = c.first_sample; start < range_end; start += c.block_frames) {
            const std::uint64_t end = start + c.block_frames;
            std::vector<MidiEvent> expected;
            collect_clip_note_events(*notes, start, end, c.samples_per_beat, expected);
            ASSERT_EQ(indexed_events(notes, start, end, c.samples_per_beat), expected)
                << "tempo " << c.samples_per_beat << " block at " << start;
            with_events += expected.empty() ? 0 : 1;
        }
        EXPECT_GT(with_events, 5u) << "tempo " << c.samples_per_beat;
    }
}

TEST(NoteIndex, BlocksMayComeInAnyOrder) {
    // Seeks and loop wraps: the index keeps no place of its own.
    const NoteList notes(awkward_notes());
    const std::uint64_t starts[] = {7000, 0, 2001, 1999, 2000, 0, 11000, 500};
    for (const std::uint64_t start : starts) {
        std::vector<MidiEvent> expected;
        collect_clip_note_events(*notes, start, start + 300, 1000.0, expected);
        EXPECT_EQ(indexed_events(notes, start, start + 300, 1000.0), expected) << start;
    }
}

TEST(NoteIndex, ANoteWithBothEventsInOneBlockGivesBothOnce) {
    const NoteList notes({new_piano_roll_note(0.5f, 0.01f, 60, 100)});
    EXPECT_TRUE(indexed_events(notes, 0, 400, 1000.0).empty());
    EXPECT_EQ(indexed_events(notes, 400, 800, 1000.0),
              (std::vector<MidiEvent>{midi_note_on_at(0, 60, 100, 100), midi_note_off_at(0, 60, 0, 110)}));
    EXPECT_TRUE(indexed_events(notes, 800, 1200, 1000.0).empty());
}

TEST(NoteIndex, TheListAndItsIndexTravelAsOneSnapshot) {
    const std::vector<PianoRollNote> original = {new_piano_roll_note(1.0f, 1.0f, 60, 100)};
    const NoteList notes(original);
    const NoteList copy = notes;  // what a block takes: the handle
    EXPECT_EQ(&*copy, &*notes);
    EXPECT_EQ(*copy, original);
    EXPECT_EQ(copy.index().marks.size(), 2u);
    EXPECT_FALSE(NoteList());
}

}  // namespace
}  // namespace velmora
