/*
 * Pins the JSON form of a PianoRollNote, which can be read from an object or from an array.
 * Expected notes mostly come from new_piano_roll_note, so its own defaults are checked separately
 * in the last test. Output is compared as exact text, which fixes key order, indentation and the
 * way floats are printed.
 */
#include <gtest/gtest.h>

#include "app/model/json_codec.h"
#include "app/model/note_json.h"

namespace velmora {
namespace {

TEST(PianoRollNoteJson, OptionalKeysTakeTheirDefaults) {
    const auto note = json::from_json<PianoRollNote>(R"({"start_beats": 1, "length_beats": 0.5, "midi_note": 60})");
    ASSERT_TRUE(note.ok()) << note.error();
    EXPECT_EQ(*note, new_piano_roll_note(1.0f, 0.5f, 60, 100));
    EXPECT_EQ(note->cutoff, 0.5f);

    // All seven keys are written back, defaults included.
    EXPECT_EQ(json::to_json(*note), R"({
  "start_beats": 1.0,
  "length_beats": 0.5,
  "midi_note": 60,
  "velocity": 100,
  "pan": 0.0,
  "cutoff": 0.5,
  "resonance": 0.0
})");
}

TEST(PianoRollNoteJson, RequiredKeysAndByteRanges) {
    // This text lacks midi_note and the next lacks length_beats.
    EXPECT_FALSE(json::from_json<PianoRollNote>(R"({"start_beats": 1, "length_beats": 1})").ok());
    EXPECT_FALSE(json::from_json<PianoRollNote>(R"({"start_beats": 1, "midi_note": 1})").ok());
    // A velocity of 0 that is present must be kept and not replaced by the default 100. The key
    // 255 shows that the full byte is accepted, beyond MIDI's own top of 127.
    const auto silent = json::from_json<PianoRollNote>(R"({"start_beats": 0, "length_beats": 1, "midi_note": 255, "velocity": 0})");
    ASSERT_TRUE(silent.ok());
    EXPECT_EQ(silent->velocity, 0);
    EXPECT_EQ(silent->midi_note, 255);
}

TEST(PianoRollNoteJson, ArrayFormFillsTheTrailingDefaults) {
    const auto note = json::from_json<PianoRollNote>("[2, 1, 64, 90]");
    ASSERT_TRUE(note.ok()) << note.error();
    EXPECT_EQ(*note, new_piano_roll_note(2.0f, 1.0f, 64, 90));
    // Position decides the field, in the order the keys are written: -1 is the pan, 0.25 the
    // cutoff and 0.75 the resonance.
    const auto full = json::from_json<PianoRollNote>("[2, 1, 64, 90, -1, 0.25, 0.75]");
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->pan, -1.0f);
    EXPECT_EQ(full->resonance, 0.75f);
}

TEST(PianoRollNoteJson, NewNoteHasCentredParameters) {
    const PianoRollNote note = new_piano_roll_note(0.0f, 1.0f, 60, 100);
    EXPECT_EQ(note.pan, 0.0f);
    EXPECT_EQ(note.cutoff, 0.5f);
    EXPECT_EQ(note.resonance, 0.0f);
}

}  // namespace
}  // namespace velmora
