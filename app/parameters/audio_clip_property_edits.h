#pragma once
// The edits of an audio clip's playback properties that the properties
// block offers, on the clip record alone.

#include <array>
#include <string_view>

#include "app/model/clip.h"

namespace velmora {

struct StretchModeChoice {
    AudioStretchMode mode;
    std::string_view label;
};

// The modes in the order the stretch combo box lists them.
inline constexpr std::array<StretchModeChoice, 5> kStretchModeChoices = {{
    {AudioStretchMode::Stretch, "Stretch"},
    {AudioStretchMode::StretchFormant, "Stretch (Formant)"},
    {AudioStretchMode::StretchNeutral, "Stretch (Neutral)"},
    {AudioStretchMode::StretchVocal, "Vocal (Formant)"},
    {AudioStretchMode::Speed, "Speed (Resample)"},
}};

std::string_view stretch_mode_label(AudioStretchMode mode);

// Resampling plays the formants along with the pitch: nothing to preserve.
bool formant_controls_enabled(AudioStretchMode mode);
bool preserves_formant(AudioStretchMode mode);
// The mode after the user set the Preserve Formant box to `ticked`.
AudioStretchMode mode_with_formant(bool ticked);

// The range a typed or dragged time factor is held to; the slider covers
// only the common part of it.
inline constexpr float kLeastTimeMul = 0.01f;
inline constexpr float kMostTimeMul = 8.0f;
float clamp_time_mul(float time_mul);

// Plays the whole file within the clip's length: false, nothing changed,
// when the file's length in beats or the clip's length is unknown or 0.
bool fit_time_mul_to_length(Clip& clip);

// Gain, pitch, stretch, time factor, offset, key, tempo, fine pitch and
// formant back to neutral; the clip's place, file and the file's length in
// beats stay, so the tempo can still be fitted afterwards.
void reset_audio_properties(Clip& clip);

}  // namespace velmora
