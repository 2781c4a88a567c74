#pragma once
// A large arrangement for the arranger's frame benchmark and window tests:
// `tracks` tracks whose clips (plain MIDI, looping MIDI and audio, in turn)
// sit side by side from beat 0, `clips` in all, each `clip_beats` long.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/clip.h"
#include "app/model/track.h"

namespace velmora::testing {

inline std::vector<Track> arranger_tracks(std::size_t tracks, std::size_t clips, float clip_beats = 2.0f) {
    std::vector<Track> out(tracks);
    for (std::size_t t = 0; t < tracks; ++t) out[t].name = "Track " + std::to_string(t + 1);
    for (std::size_t n = 0; n < clips; ++n) {
        const std::size_t t = n % tracks;
        const float start = static_cast<float>(n / tracks) * clip_beats;
        Clip clip;
        switch (n % 3) {
            case 0:
            case 1: {
                std::vector<PianoRollNote> notes;
                for (int k = 0; k < 8; ++k) {
                    notes.push_back(new_piano_roll_note(start + 0.25f * static_cast<float>(k), 0.2f,
                                                        static_cast<std::uint8_t>(48 + (k * 5) % 24), 100));
                }
                clip = new_midi_clip(n + 1, t, start, clip_beats, "Clip " + std::to_string(n + 1), std::move(notes));
                // Every other MIDI clip repeats its first half.
                if (n % 3 == 1) clip.midi_source_beats = clip_beats / 2.0f;
                break;
            }
            default:
                clip.id = n + 1;
                clip.track = t;
                clip.start_beats = start;
                clip.length_beats = clip_beats;
                clip.audio_path = "take.wav";
                clip.name = "Take " + std::to_string(n + 1);
                break;
        }
        out[t].clips.push_back(std::move(clip));
    }
    return out;
}

}  // namespace velmora::testing
