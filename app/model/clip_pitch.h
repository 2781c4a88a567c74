#pragma once
// How an audio clip's pitch and playback speed follow from its properties,
// its key and the project's key. The schedule, the arranger and the waveform
// drawing share these rules, so what is drawn matches what is heard.

#include <cstdint>
#include <optional>

#include "app/model/clip.h"

namespace velmora {

// The smallest move from the source's pitch class to the target's, -6..5
// semitones (a tritone goes down); 0 when either key is absent.
float key_shift_semitones(std::optional<std::uint8_t> target, std::optional<std::uint8_t> source);

// Transposition + fine pitch + the key shift from the material's key (the
// clip's source key, else its key) to the clip's key (else the project's).
float effective_clip_pitch_in(const Clip& clip, std::optional<std::uint8_t> project_key);

// The clip's time multiplier (at least 0.01); in Speed mode the pitch is
// played by speeding up or slowing down, so a higher pitch shortens it.
float effective_time_factor(const Clip& clip, float pitch_semitones);

}  // namespace velmora
