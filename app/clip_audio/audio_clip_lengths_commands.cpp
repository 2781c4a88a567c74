// Where a clip sits on the sample timeline, its pitch, and how long its
// file and its source loop last in beats.

#include <cmath>

#include "app/model/clip_pitch.h"
#include "app/media/audio_duration.h"
#include "app/mix/beat_samples.h"
#include "app/model/note_flattening.h"
#include "app/shell/daw_app.h"

namespace velmora {

namespace {

// A file shorter than this still draws and loops as something.
constexpr float kShortestAudioBeats = 0.001f;

}  // namespace

std::uint64_t DawApp::beats_to_samples(float beats, std::uint32_t sample_rate) const {
    return velmora::beats_to_samples(beats, project.tempo_bpm, sample_rate);
}

float DawApp::effective_clip_pitch(const Clip& clip) const { return effective_clip_pitch_in(clip, project.project_key); }

std::optional<float> DawApp::clip_audio_beats(const Clip& clip) const {
    if (const auto seconds = cached_audio_duration_secs(clip)) {
        return std::fmax(seconds_to_beats(*seconds, project.tempo_bpm), kShortestAudioBeats);
    }
    if (clip.audio_source_beats) return std::fmax(*clip.audio_source_beats, kShortestAudioBeats);
    return std::nullopt;
}

std::optional<float> DawApp::clip_source_span_beats(const Clip& clip) const {
    if (clip.is_midi) return midi_clip_loop_length(clip);
    const auto beats = clip_audio_beats(clip);
    if (!beats) return std::nullopt;
    const float span = *beats * effective_time_factor(clip, effective_clip_pitch(clip));
    if (!(span > 0.0f)) return std::nullopt;
    return span;
}

}  // namespace velmora
