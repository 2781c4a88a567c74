/*
 * Answers questions about the stretch modes and edits the playback values of a clip record,
 * without reading the project or the audio file.
 */
#include "app/parameters/audio_clip_property_edits.h"

#include <algorithm>

namespace velmora {

std::string_view stretch_mode_label(AudioStretchMode mode) {
    for (const StretchModeChoice& choice : kStretchModeChoices) {
        if (choice.mode == mode) return choice.label;
    }
    // A mode not in the table shows the first choice's label.
    return kStretchModeChoices.front().label;
}

bool formant_controls_enabled(AudioStretchMode mode) { return mode != AudioStretchMode::Speed; }

bool preserves_formant(AudioStretchMode mode) {
    return mode == AudioStretchMode::StretchFormant || mode == AudioStretchMode::StretchVocal;
}

// Unticking also takes the vocal mode to plain Stretch, and ticking gives StretchFormant, not the
// vocal mode.
AudioStretchMode mode_with_formant(bool ticked) {
    return ticked ? AudioStretchMode::StretchFormant : AudioStretchMode::Stretch;
}

float clamp_time_mul(float time_mul) { return std::clamp(time_mul, kLeastTimeMul, kMostTimeMul); }

bool fit_time_mul_to_length(Clip& clip) {
    // Written as "not greater than 0" so that NaN is refused along with zero and negative lengths.
    if (!clip.audio_source_beats || !(*clip.audio_source_beats > 0.0f) || !(clip.length_beats > 0.0f)) return false;
    // A source of 8 beats in a clip of 4 beats gives 2.
    clip.audio_time_mul = *clip.audio_source_beats / clip.length_beats;
    return true;
}

void reset_audio_properties(Clip& clip) {
    clip.audio_gain = 1.0f;
    clip.audio_pitch_semitones = 0.0f;
    clip.audio_stretch_mode = AudioStretchMode::Stretch;
    clip.audio_time_mul = 1.0f;
    clip.audio_offset_beats = 0.0f;
    clip.audio_key.reset();
    clip.audio_key_minor = false;
    clip.audio_key_source.reset();
    clip.audio_bpm.reset();
    clip.audio_fine_pitch_cents = 0.0f;
    clip.audio_formant_scale = 1.0f;
}

}  // namespace velmora
