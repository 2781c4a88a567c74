/*
 * Works out a note's colour in two stages: the nearest entry of a duration table selects a palette
 * colour, then pan and cutoff add to its channels and velocity sets the alpha. The sums saturate,
 * and NaN in length, pan or cutoff falls back to a defined value.
 */
#include "app/piano_roll/note_colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velmora {

namespace {

// Common note values from a 32nd to a whole bar, triplets and dotted values
// between, in the order that decides ties.
constexpr std::array<float, 21> kDurations = {
    1.0f / 32.0f, 1.0f / 24.0f, 1.0f / 16.0f, 3.0f / 32.0f, 1.0f / 12.0f, 1.0f / 8.0f, 3.0f / 16.0f,
    1.0f / 6.0f,  1.0f / 4.0f,  3.0f / 8.0f,  1.0f / 3.0f,  1.0f / 2.0f,  3.0f / 4.0f, 2.0f / 3.0f,
    1.0f,         3.0f / 2.0f,  4.0f / 3.0f,  2.0f,         3.0f,         8.0f / 3.0f, 4.0f,
};

// Spread evenly over the positions in kDurations, so reordering or extending that table shifts the
// hues.
constexpr std::array<Rgba8, 8> kPalette = {
    opaque(230, 70, 60),  opaque(240, 140, 60), opaque(235, 210, 80), opaque(90, 210, 120),
    opaque(80, 170, 220), opaque(90, 120, 230), opaque(160, 90, 220), opaque(210, 70, 200),
};

// The most a tint adds to a channel, reached at full pan or full cutoff.
constexpr float kMaxTint = 80.0f;

// Truncates, saturating at both ends; NaN gives 0.
std::uint8_t to_byte(float value) {
    // The negated test catches NaN as well; like the upper bound, it must come before the cast,
    // which is undefined for such values.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<std::uint8_t>(value);
}

// Added as int, since a byte would wrap: 240 + 80 is 320 and becomes 255.
std::uint8_t tinted(std::uint8_t base, std::uint8_t tint) {
    return static_cast<std::uint8_t>(std::min(int{base} + int{tint}, 255));
}

std::size_t nearest_duration(float length) {
    // A NaN length counts as the shortest.
    const float wanted = std::min(std::max(length, kDurations.front()), kDurations.back());
    std::size_t best = 0;
    float best_distance = std::abs(kDurations[0] - wanted);
    for (std::size_t i = 1; i < kDurations.size(); ++i) {
        const float distance = std::abs(kDurations[i] - wanted);
        // Strictly less, so the earlier entry wins a tie: 1.75 lies equally far from 1.5 and 2 and
        // takes 1.5. With a NaN length no comparison holds and index 0 stays.
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

Rgba8 note_colour(const PianoRollNote& note) {
    const std::size_t index = nearest_duration(note.length_beats);
    // Scales the index 0 to 20 onto the palette's 0 to 7. A length of 1 is index 14, giving 4.9
    // and so colour 5; a length of 1/4 is index 8, giving 2.8 and so colour 3.
    const float position = static_cast<float>(index) / static_cast<float>(kDurations.size() - 1) * 7.0f;
    const Rgba8 base = kPalette[static_cast<std::size_t>(std::clamp(std::round(position), 0.0f, 7.0f))];

    // NaN is tested first because clamp would pass it through.
    const float pan = std::isnan(note.pan) ? 0.0f : std::clamp(note.pan, -1.0f, 1.0f);
    const float cutoff = std::isnan(note.cutoff) ? 0.0f : std::clamp(note.cutoff, 0.0f, 1.0f);
    const float strength = std::clamp(static_cast<float>(note.velocity) / 127.0f, 0.0f, 1.0f);
    // Only one of red and blue is tinted by pan. The alpha has a floor of 40, which velocities 0
    // to 6 share; 127 gives 230.
    return Rgba8{tinted(base.r, to_byte(std::max(pan, 0.0f) * kMaxTint)),
                 tinted(base.g, to_byte(cutoff * kMaxTint)),
                 tinted(base.b, to_byte(std::max(-pan, 0.0f) * kMaxTint)),
                 to_byte(std::clamp(strength * 200.0f + 30.0f, 40.0f, 230.0f))};
}

}  // namespace velmora
