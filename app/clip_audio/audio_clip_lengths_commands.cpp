// Where a clip sits on the sample timeline, its pitch, and how long its
// file and its source loop last in beats.

#include <cmath>

#include "app/model/clip_pitch.h"
#include "app/media/audio_duration.h"
#include "app/mix/beat_samples.h"
#include "app/model/note_flattening.h"
#include "app/shell/daw_app.h"
#include "app/clip_audio/audio_clip_lengths_commands.h"
#include "app/clip_audio/audio_duration_cache_commands.h"

namespace velmora {

namespace {

// A file shorter than this still draws and loops as something.
constexpr float kShortestAudioBeats = 0.001f;

}  // namespace

std::uint64_t beats_to_samples(const DawApp& app, float beats, std::uint32_t sample_rate) {
    return velmora::beats_to_samples(beats, app.project.tempo_bpm, sample_rate);
}

float effective_clip_pitch(const DawApp& app, const Clip& clip) {
    return effective_clip_pitch_in(clip, app.project.project_key);
}

std::optional<float> clip_audio_beats(const DawApp& app, const Clip& clip) {
    if (const auto seconds = cached_audio_duration_secs(app, clip)) {
        return std::fmax(seconds_to_beats(*seconds, app.project.tempo_bpm), kShortestAudioBeats);
    }
    if (clip.audio_source_beats) return std::fmax(*clip.audio_source_beats, kShortestAudioBeats);
    return std::nullopt;
}

std::optional<float> clip_source_span_beats(const DawApp& app, const Clip& clip) {
    if (clip.is_midi) return midi_clip_loop_length(clip);
    const auto beats = clip_audio_beats(app, clip);
    if (!beats) return std::nullopt;
    const float span = *beats * effective_time_factor(clip, effective_clip_pitch(app, clip));
    if (!(span > 0.0f)) return std::nullopt;
    return span;
}

}  // namespace velmora
