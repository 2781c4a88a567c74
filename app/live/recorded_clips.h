#pragma once
// The clips a recording leaves on its track: "MIDI Rec" with the notes
// played, "Recording" with the audio take.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/model/clip.h"
#include "app/model/piano_roll_note.h"

namespace velmora {

// No recorded clip is shorter.
inline constexpr float kMinRecordedClipBeats = 0.25f;

// From the start to the end of the last note (at least a quarter beat); the
// notes as they were played, neither sorted nor quantised.
Clip new_midi_record_clip(std::uint64_t id, std::size_t track, float start_beat, std::vector<PianoRollNote> notes);

// How many beats a take of `frames` lasts at the tempo (at least 1 bpm): at
// least a quarter beat.
float recorded_audio_beats(std::uint64_t frames, std::uint32_t sample_rate, float tempo_bpm);

// Plays the take file "audio/<file name>" of the project folder from its
// start, `beats` long, in the default stretch mode.
Clip new_recorded_audio_clip(std::uint64_t id, std::size_t track, float start_beat, float beats,
                             std::string_view file_name);

}  // namespace velmora
