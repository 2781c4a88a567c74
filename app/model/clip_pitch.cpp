/*
 * Turns a clip's transposition, fine pitch and keys into one semitone value, and that value into a
 * time factor for Speed mode. The pitch is computed first and passed in by the caller.
 */
#include "app/model/clip_pitch.h"

#include <cmath>

namespace velmora {

namespace {

constexpr float kShortestTimeFactor = 0.01f;

}  // namespace

float key_shift_semitones(std::optional<std::uint8_t> target, std::optional<std::uint8_t> source) {
    if (!target || !source) return 0.0f;
    const int difference = *target % 12 - *source % 12;  // -11..11
    // In C++ the remainder of a negative number is not positive, hence the added 12. From key 11
    // to key 0 the difference is -11, which becomes 7 here and a shift of +1.
    const int shifted = ((difference + 6) % 12 + 12) % 12;
    return static_cast<float>(shifted - 6);
}

float effective_clip_pitch_in(const Clip& clip, std::optional<std::uint8_t> project_key) {
    const auto target = clip.audio_key ? clip.audio_key : project_key;
    // A clip with a key but no source key compares the key with itself, so it gets no shift.
    const auto source = clip.audio_key_source ? clip.audio_key_source : clip.audio_key;
    return clip.audio_pitch_semitones + clip.audio_fine_pitch_cents / 100.0f + key_shift_semitones(target, source);
}

float effective_time_factor(const Clip& clip, float pitch_semitones) {
    const float time_mul = std::fmax(clip.audio_time_mul, kShortestTimeFactor);
    if (clip.audio_stretch_mode != AudioStretchMode::Speed) return time_mul;
    // Twelve semitones up divide the factor by 2, twelve down double it.
    return std::fmax(time_mul / std::exp2(pitch_semitones / 12.0f), kShortestTimeFactor);
}

}  // namespace velmora
