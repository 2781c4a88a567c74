// A note's colour: its length picks the hue, pan and cutoff tint it,
// velocity sets its strength.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/piano_roll/note_colour.h"

namespace velmora {
namespace {

struct ColourCase {
    const char* name;
    float length;
    std::uint8_t velocity;
    float pan;
    float cutoff;
    Rgba8 expected;
};

PianoRollNote note_with(const ColourCase& c) {
    PianoRollNote note = new_piano_roll_note(0.0f, c.length, 60, c.velocity);
    note.pan = c.pan;
    note.cutoff = c.cutoff;
    return note;
}

TEST(NoteColour, LengthPicksTheHueAndPanCutoffAndVelocityTintIt) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const ColourCase cases[] = {
        // Lengths to table entries 8, 10, 14, 0 and past the end: colours 3, 4, 5, 0, 7.
        {"quarter", 0.25f, 127, 0.0f, 0.0f, {90, 210, 120, 230}},
        {"nearest third", 0.3f, 127, 0.0f, 0.0f, {80, 170, 220, 230}},
        {"one beat", 1.0f, 127, 0.0f, 0.0f, {90, 120, 230, 230}},
        {"tiny", 0.0001f, 127, 0.0f, 0.0f, {230, 70, 60, 230}},
        {"negative", -3.0f, 127, 0.0f, 0.0f, {230, 70, 60, 230}},
        {"longer than a bar", 5.0f, 127, 0.0f, 0.0f, {210, 70, 200, 230}},
        {"very long", 1000.0f, 127, 0.0f, 0.0f, {210, 70, 200, 230}},
        // Velocity sets alpha: 0 lifts to the floor of 40, 127 is 230.
        {"silent", 0.25f, 0, 0.0f, 0.0f, {90, 210, 120, 40}},
        {"middle velocity", 0.25f, 64, 0.0f, 0.0f, {90, 210, 120, 130}},
        // Pan tints red to the right, blue to the left; cutoff tints green.
        {"hard left", 0.25f, 127, -1.0f, 0.0f, {90, 210, 200, 230}},
        {"hard right", 0.25f, 127, 1.0f, 0.0f, {170, 210, 120, 230}},
        {"pan past the end", 0.25f, 127, 7.0f, 0.0f, {170, 210, 120, 230}},
        {"half right", 0.25f, 127, 0.5f, 0.0f, {130, 210, 120, 230}},
        {"cutoff open saturates", 0.25f, 127, 0.0f, 1.0f, {90, 255, 120, 230}},
        {"cutoff half", 1.0f, 127, 0.0f, 0.5f, {90, 160, 230, 230}},
        {"left tint saturates", 1.0f, 127, -1.0f, 0.0f, {90, 120, 255, 230}},
        // A damaged note adds no tint rather than garbage.
        {"nan pan and cutoff", 0.25f, 127, kNaN, kNaN, {90, 210, 120, 230}},
        {"nan length", kNaN, 127, 0.0f, 0.0f, {230, 70, 60, 230}},
    };
    for (const ColourCase& c : cases) {
        EXPECT_EQ(note_colour(note_with(c)), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace velmora
