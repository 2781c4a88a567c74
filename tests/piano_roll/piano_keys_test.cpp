// The keyboard column: the key under the pointer with its velocity, and what
// pressing, sweeping and releasing sound and silence.

#include <gtest/gtest.h>

#include <vector>

#include "app/piano_roll/piano_keys.h"

namespace velmora {
namespace {

// At zoom 1 with no scroll, note 40's row spans y 490..500.
const CanvasRect kKeys{0.0f, 20.0f, 56.0f, 500.0f};
// The default state gives zoom 1 and no scroll. The grid begins at x 56, exactly where the key
// column ends, so that x lies on both rectangles.
PianoGrid grid() {
    PianoRollState state;
    return piano_grid_for(state, CanvasRect{56.0f, 20.0f, 1056.0f, 500.0f}, 0.0f);
}

TEST(PianoKeys, KeyUnderPointerAndItsVelocity) {
    struct Case {
        const char* name;
        CanvasPoint pointer;
        std::optional<std::uint8_t> note;
        std::uint8_t velocity;
    };
    // A row owns its bottom edge: y 490 is the bottom of 41 and the top of 40, and gives 41, while
    // y 500 gives 40. Velocity grows with x across the 56 px, so x 10 gives 23 and x 28 gives 64.
    // The right edge still counts as a key; one pixel further does not.
    const Case cases[] = {
        {"left edge plays softest", {0.0f, 495.0f}, 40, 1},
        {"right edge plays loudest", {56.0f, 495.0f}, 40, 127},
        {"middle", {28.0f, 495.0f}, 40, 64},
        {"a shared edge belongs to the higher key", {10.0f, 490.0f}, 41, 23},
        {"bottom edge of the column", {10.0f, 500.0f}, 40, 23},
        {"right of the column: the grid", {57.0f, 495.0f}, std::nullopt, 0},
        {"above the column: the ruler", {10.0f, 10.0f}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<KeyUnderPointer> key = key_under_pointer(grid(), kKeys, c.pointer);
        // This has to stop the test on a mismatch, because the lines below dereference both
        // optionals.
        ASSERT_EQ(key.has_value(), c.note.has_value()) << c.name;
        if (!key) continue;
        EXPECT_EQ(key->note, *c.note) << c.name;
        EXPECT_EQ(key->velocity, c.velocity) << c.name;
    }
    EXPECT_FALSE(key_under_pointer(grid(), kKeys, std::nullopt));
    // Scrolled so far that no key lies under the pointer.
    PianoGrid far = grid();
    // All 128 rows together are 1280 px high, so this scroll lifts even note 0 far above the
    // column. The pointer is still inside the column, and the answer must be empty, not a pitch
    // clamped to 0..127.
    far.scroll_y = -1e5f;
    EXPECT_FALSE(key_under_pointer(far, kKeys, CanvasPoint{10.0f, 300.0f}));
}

struct Press {
    std::optional<std::uint8_t> key;
    bool primary_down = false;
    bool any_released = false;
    bool ctrl = false;
};

// Each key arrives with velocity 90, which is why on() expects 90, while a note-off carries 0.
KeyAuditionStep step(std::optional<std::uint8_t> sounding, const Press& press) {
    PianoRollInput in;
    in.primary_down = press.primary_down;
    in.any_released = press.any_released;
    in.ctrl = press.ctrl;
    std::optional<KeyUnderPointer> key;
    if (press.key) key = KeyUnderPointer{*press.key, 90};
    return plan_key_audition(sounding, key, in);
}

AuditionEvent on(std::uint8_t note) { return {true, note, 90}; }
AuditionEvent off(std::uint8_t note) { return {false, note, 0}; }

TEST(PianoKeys, AuditionPlaysOneKeyAtATime) {
    struct Case {
        const char* name;
        std::optional<std::uint8_t> sounding;
        Press press;
        std::vector<AuditionEvent> events;
        std::optional<std::uint8_t> after;
    };
    // The event lists are compared in order, so a hand-over must send the old key's off before the
    // new key's on. A release wins even when the primary button is still down, and Ctrl holds back
    // a new press but not the silencing of a sounding key.
    const Case cases[] = {
        {"press sounds the key", std::nullopt, {60, true}, {on(60)}, 60},
        {"holding the same key sends nothing", 60, {60, true}, {}, 60},
        {"moving to the next key hands over", 60, {59, true}, {off(60), on(59)}, 59},
        {"leaving the keys silences", 60, {std::nullopt, true}, {off(60)}, std::nullopt},
        {"release silences", 60, {60, false, true}, {off(60)}, std::nullopt},
        {"another button's release silences too", 60, {60, true, true}, {off(60)}, std::nullopt},
        {"hovering without a press sends nothing", std::nullopt, {60, false}, {}, std::nullopt},
        {"Ctrl-click selects instead of sounding", std::nullopt, {60, true, false, true}, {}, std::nullopt},
        {"a release with Ctrl still silences", 60, {60, false, true, true}, {off(60)}, std::nullopt},
    };
    for (const Case& c : cases) {
        const KeyAuditionStep s = step(c.sounding, c.press);
        EXPECT_EQ(s.events, c.events) << c.name;
        EXPECT_EQ(s.sounding, c.after) << c.name;
    }
}

TEST(PianoKeys, SweepingDownTheKeysNeverSoundsTwoAtOnce) {
    std::optional<std::uint8_t> sounding;
    int held = 0;
    const auto run = [&](const Press& press) {
        const KeyAuditionStep s = step(sounding, press);
        // The count is checked after each event, not after each step, so an on sent ahead of its
        // off would reach 2 and fail.
        for (const AuditionEvent& e : s.events) {
            held += e.note_on ? 1 : -1;
            EXPECT_LE(held, 1);
            EXPECT_GE(held, 0);
        }
        sounding = s.sounding;
    };
    for (int key = 72; key >= 60; --key) {
        run({static_cast<std::uint8_t>(key), true});
        // A second frame on the same key stands for holding it; a repeated note-on would also
        // raise the count to 2.
        run({static_cast<std::uint8_t>(key), true});
        EXPECT_EQ(sounding, key);
    }
    run({60, false, true});
    EXPECT_EQ(held, 0);
    EXPECT_FALSE(sounding);
}

}  // namespace
}  // namespace velmora
