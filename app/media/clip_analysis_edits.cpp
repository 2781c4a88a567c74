/*
 * Writes tempo, key and fine pitch into a clip, either from a finished analysis or from a manual
 * edit. Both routes set the tempo through set_audio_clip_bpm, so its clamp and the beat count that
 * depends on it hold for either.
 */
#include "app/media/clip_analysis_edits.h"

#include <algorithm>

#include "app/media/audio_duration.h"

namespace velmora {

namespace {

constexpr float kFinePitchLimit = 100.0f;
constexpr float kMinSourceBeats = 0.001f;

}  // namespace

void apply_clip_analysis(Clip& clip, const std::optional<std::filesystem::path>& path,
                         const ClipAnalysis& analysis) {
    if (analysis.key) {
        clip.audio_key = analysis.key->pitch_class;
        clip.audio_key_minor = analysis.key->minor;
        clip.audio_key_source = analysis.key->pitch_class;
    }
    if (analysis.bpm) set_audio_clip_bpm(clip, *analysis.bpm, path);
    if (analysis.fine_pitch_cents) {
        clip.audio_fine_pitch_cents = std::clamp(-*analysis.fine_pitch_cents, -kFinePitchLimit, kFinePitchLimit);
    }
}

void set_audio_clip_bpm(Clip& clip, float bpm, const std::optional<std::filesystem::path>& path) {
    const float clamped = std::clamp(bpm, kMinAnalysisBpm, kMaxAnalysisBpm);
    clip.audio_bpm = clamped;
    if (!path) return;
    if (const std::optional<float> seconds = audio_file_duration_secs(*path)) {
        // 30 seconds at 120 BPM give 30 * 120 / 60 = 60 beats; when no duration is found, the
        // earlier beat count stays.
        clip.audio_source_beats = std::max(*seconds * clamped / 60.0f, kMinSourceBeats);
    }
}

void shift_clip_key(Clip& clip, std::int8_t semitones) {
    // Copied before audio_key is overwritten below, or the unshifted key would be lost.
    if (!clip.audio_key_source) clip.audio_key_source = clip.audio_key;
    // The remainder keeps its sign in C++: key 2 moved by -5 gives -3, which wraps to 9.
    const int shifted = (static_cast<int>(clip.audio_key.value_or(0)) + semitones) % 12;
    clip.audio_key = static_cast<std::uint8_t>(shifted < 0 ? shifted + 12 : shifted);
}

}  // namespace velmora
