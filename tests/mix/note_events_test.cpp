/*
 * Checks how notes placed in beats become MIDI events with sample offsets inside one block, what a
 * reset appends, and how a block's events are ordered. The first test runs single notes through a
 * table of blocks. The others look at the reset list and at sorting, first on five events and then
 * on thousands compared with std::stable_sort.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/mix/note_events.h"

namespace velmora {
namespace {

// At the default 100 samples per beat, beat 1.28 is sample 128, so the tables can be checked by
// eye.
std::vector<MidiEvent> events_of(std::vector<PianoRollNote> notes, std::uint64_t start, std::uint64_t end,
                                 double samples_per_beat = 100.0) {
    std::vector<MidiEvent> out;
    collect_clip_note_events(notes, start, end, samples_per_beat, out);
    return out;
}

TEST(NoteEvents, NotesBecomeEventsOfTheBlockTheyFallIn) {
    const struct {
        const char* what;
        PianoRollNote note;
        std::uint64_t block_start;
        std::vector<MidiEvent> expected;
    } cases[] = {
        {"on and off inside", new_piano_roll_note(1.0f, 0.5f, 60, 90), 96, {midi_note_on_at(0, 60, 90, 4), midi_note_off_at(0, 60, 0, 54)}},
        {"on at the block start", new_piano_roll_note(1.28f, 1.0f, 61, 90), 128, {midi_note_on_at(0, 61, 90, 0)}},
        {"off only", new_piano_roll_note(0.0f, 1.5f, 62, 90), 128, {midi_note_off_at(0, 62, 0, 22)}},
        {"spans the block", new_piano_roll_note(0.0f, 10.0f, 63, 90), 128, {}},
        {"long before", new_piano_roll_note(0.0f, 0.1f, 64, 90), 1000, {}},
        {"long after", new_piano_roll_note(50.0f, 0.1f, 65, 90), 0, {}},
        {"zero length ends a sample later", new_piano_roll_note(1.0f, 0.0f, 66, 90), 64, {midi_note_on_at(0, 66, 90, 36), midi_note_off_at(0, 66, 0, 37)}},
        {"negative start plays at 0", new_piano_roll_note(-5.0f, 1.0f, 67, 90), 0, {midi_note_on_at(0, 67, 90, 0), midi_note_off_at(0, 67, 0, 1)}},
        {"end at the block end is not in it", new_piano_roll_note(0.0f, 1.92f, 68, 90), 128, {}},
    };
    // Each block is 64 samples long and excludes its end. The first note runs from sample 100 to
    // 150, which in the block from 96 gives offsets 4 and 54. An end at beat 1.92 is sample 192,
    // the first one past the block from 128.
    for (const auto& c : cases) EXPECT_EQ(events_of({c.note}, c.block_start, c.block_start + 64), c.expected) << c.what;
}

TEST(NoteEvents, ResetsAndTimeOrder) {
    std::vector<MidiEvent> events;
    append_reset_events(true, false, events);
    // That is two controllers for each of 16 channels, then a note-off for 128 keys on each; index
    // 31 is the last controller.
    ASSERT_EQ(events.size(), 32u + 2048u);
    EXPECT_EQ(events[31], midi_control_change(15, 123, 0));
    EXPECT_EQ(events.back(), midi_note_off(15, 127, 0));
    events.clear();
    append_reset_events(false, true, events);
    EXPECT_EQ(events.size(), 128u);

    std::vector<MidiEvent> mixed = {midi_note_on_at(0, 60, 90, 5), midi_note_on_at(0, 62, 90, 0),
                                    midi_note_off_at(0, 60, 0, 5), midi_control_change(0, 7, 1),
                                    midi_note_on_at(0, 64, 90, 5)};
    sort_events_in_time_order(mixed);
    // At offset 5 the note-off for key 60 moves ahead of the note-on for the same key, so a note
    // that restarts there is not cut by the old one's end. Keys 60 and 64 keep their order of
    // arrival.
    EXPECT_EQ(mixed, (std::vector<MidiEvent>{midi_control_change(0, 7, 1), midi_note_on_at(0, 62, 90, 0),
                                             midi_note_off_at(0, 60, 0, 5), midi_note_on_at(0, 60, 90, 5),
                                             midi_note_on_at(0, 64, 90, 5)}));
}

// Thousands of events in no order (a dense passage) come out exactly as a
// stable sort orders them: by offset, note-offs and controllers before
// note-ons at one offset, and otherwise in the order they came.
TEST(NoteEvents, ALongListSortsStably) {
    std::vector<MidiEvent> events;
    append_reset_events(true, false, events);
    for (int i = 0; i < 6000; ++i) {
        // 251 is prime and does not divide 7919, so the offsets jump about and each comes up 23 or
        // 24 times, which gives plenty of ties.
        const auto offset = static_cast<std::uint32_t>((i * 7919) % 251);
        const auto key = static_cast<std::uint8_t>(i % 128);
        events.push_back(i % 3 == 0 ? midi_note_off_at(0, key, 0, offset) : midi_note_on_at(0, key, 90, offset));
    }
    std::vector<MidiEvent> expected = events;
    std::stable_sort(expected.begin(), expected.end(), [](const MidiEvent& a, const MidiEvent& b) {
        // Note-offs and controllers share rank 0, so between them only stability decides.
        const auto rank = [](const MidiEvent& e) { return e.kind == MidiEvent::Kind::NoteOn ? 1 : 0; };
        return a.sample_offset != b.sample_offset ? a.sample_offset < b.sample_offset : rank(a) < rank(b);
    });
    sort_events_in_time_order(events);
    EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace velmora
