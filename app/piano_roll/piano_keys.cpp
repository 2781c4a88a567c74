/*
 * Maps a pointer position to a key and velocity, then compares that key with the one already
 * sounding to plan note-ons and note-offs. The caller sends the events in order and passes the
 * returned sounding key into the next step, as nothing is remembered here.
 */
#include "app/piano_roll/piano_keys.h"

#include <algorithm>
#include <cmath>

namespace velmora {

bool is_black_key(int note) {
    switch (note % 12) {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

std::optional<KeyUnderPointer> key_under_pointer(const PianoGrid& grid, const CanvasRect& keys,
                                                 std::optional<CanvasPoint> pointer) {
    if (!pointer || pointer->x < keys.x0 || pointer->x > keys.x1 || pointer->y < keys.y0 || pointer->y > keys.y1) {
        return std::nullopt;
    }
    std::optional<KeyUnderPointer> found;
    for (int note = 0; note <= 127; ++note) {
        // The loop runs on after a match, so on an edge shared by two rows the later, higher note
        // overwrites the lower.
        if (pointer->y < grid.row_top(note) || pointer->y > grid.row_bottom(note)) continue;
        const float across = std::clamp((pointer->x - keys.x0) / keys.width(), 0.0f, 1.0f);
        // The middle of a key gives 63.5, rounded to 64. The floor is 1 because MIDI reads a
        // note-on with velocity 0 as a note-off.
        const float velocity = std::clamp(std::round(across * 127.0f), 1.0f, 127.0f);
        found = KeyUnderPointer{static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)};
    }
    return found;
}

KeyAuditionStep plan_key_audition(std::optional<std::uint8_t> sounding, std::optional<KeyUnderPointer> key,
                                  const PianoRollInput& input) {
    KeyAuditionStep step;
    step.sounding = sounding;
    if (input.primary_down && !input.ctrl) {
        // An empty `sounding` compares unequal to any note, so a first press starts a sound;
        // holding still on one key sends nothing.
        if (key && key->note != step.sounding) {
            if (step.sounding) step.events.push_back({false, *step.sounding, 0});
            step.events.push_back({true, key->note, key->velocity});
            step.sounding = key->note;
        } else if (!key && step.sounding) {
            step.events.push_back({false, *step.sounding, 0});
            step.sounding.reset();
        }
    }
    // Also with Ctrl held, so a key never keeps sounding after its button.
    if (input.any_released && step.sounding) {
        // Runs after the press handling, so a key started in this same step still gets its
        // note-off.
        step.events.push_back({false, *step.sounding, 0});
        step.sounding.reset();
    }
    return step;
}

}  // namespace velmora
