/*
 * Builds the clips a finished recording leaves on a track and works out how long an audio take
 * lasts in beats.
 */
#include "app/live/recorded_clips.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace velmora {

Clip new_midi_record_clip(std::uint64_t id, std::size_t track, float start_beat, std::vector<PianoRollNote> notes) {
    float end = start_beat + kMinRecordedClipBeats;
    // Note starts count on the timeline, not from the clip: with a start of 8, a note at 9 lasting
    // 1.5 ends at 10.5 and gives 2.5 beats.
    for (const PianoRollNote& note : notes) end = std::max(end, note.start_beats + note.length_beats);
    // Subtracting a large start can round the difference below the minimum, so the minimum is
    // applied again.
    const float length = std::max(end - start_beat, kMinRecordedClipBeats);
    return new_midi_clip(id, track, start_beat, length, "MIDI Rec", std::move(notes));
}

float recorded_audio_beats(std::uint64_t frames, std::uint32_t sample_rate, float tempo_bpm) {
    // A rate of 0 counts as 1 to avoid dividing by zero; 96000 frames at 48000 Hz and 120 bpm give
    // 4 beats.
    const double seconds = static_cast<double>(frames) / std::max<std::uint32_t>(sample_rate, 1);
    const double beats = seconds * std::fmax(tempo_bpm, 1.0f) / 60.0;
    return std::max(static_cast<float>(beats), kMinRecordedClipBeats);
}

Clip new_recorded_audio_clip(std::uint64_t id, std::size_t track, float start_beat, float beats,
                             std::string_view file_name) {
    Clip clip;
    clip.id = id;
    clip.track = track;
    clip.start_beats = start_beat;
    clip.length_beats = beats;
    clip.is_midi = false;
    clip.name = "Recording";
    // Relative to the project folder, with a forward slash on every system.
    clip.audio_path = "audio/" + std::string(file_name);
    clip.audio_source_beats = beats;
    return clip;
}

}  // namespace velmora
