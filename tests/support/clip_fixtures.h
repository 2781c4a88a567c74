/*
 * Builds small clips, notes and tracks from a few values, and reduces a note list to pairs that a
 * test can compare. No state is kept between calls, so the caller must pick ids that differ.
 */
#pragma once
// Small clips and tracks for the clip edit tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/model/clip.h"
#include "app/model/track.h"

namespace velmora::testing {

inline Clip midi(std::uint64_t id, float start, float length, std::vector<PianoRollNote> notes = {},
                 std::string name = "Clip") {
    return new_midi_clip(id, 0, start, length, std::move(name), std::move(notes));
}

inline Clip audio(std::uint64_t id, float start, float length, std::string path = "a.wav", std::string name = "Take") {
    Clip clip;
    clip.id = id;
    clip.start_beats = start;
    clip.length_beats = length;
    clip.audio_path = std::move(path);
    clip.name = std::move(name);
    return clip;
}

inline PianoRollNote note(float start, float length, std::uint8_t key = 60) {
    return new_piano_roll_note(start, length, key, 100);
}

inline Track track_of(std::vector<Clip> clips, std::uint64_t index = 0) {
    Track track;
    // Replaces whatever track a clip carried, such as the 0 from midi(), so that every clip agrees
    // with the given index.
    for (Clip& clip : clips) clip.track = index;
    track.clips = std::move(clips);
    return track;
}

// (start, length) of each note, for comparing note lists at a glance.
inline std::vector<std::pair<float, float>> spans(const std::vector<PianoRollNote>& notes) {
    // Keeps the list's order, so a comparison also catches reordered notes, but not a changed key.
    std::vector<std::pair<float, float>> out;
    for (const PianoRollNote& n : notes) out.emplace_back(n.start_beats, n.length_beats);
    return out;
}

}  // namespace velmora::testing
