#include "app/model/note_flattening.h"

#include <algorithm>

namespace velmora {

namespace {
// Clips this much longer than their period repeat; shorter excess is rounding.
constexpr float kRepeatTolerance = 0.0001f;
// A damaged or hostile project (a tiny loop in a huge clip) would otherwise
// ask for billions of copies and exhaust memory; no real clip comes near.
constexpr std::size_t kMaxNoteCopiesPerClip = std::size_t{1} << 22;
}  // namespace

std::optional<float> midi_clip_loop_length(const Clip& clip) {
    if (!clip.is_midi) return std::nullopt;
    const float period = clip.midi_source_beats.value_or(clip.length_beats);
    if (!(period > 0.0f)) return std::nullopt;
    for (const PianoRollNote& note : clip.midi_notes) {
        if (note.start_beats < clip.start_beats || note.start_beats >= clip.start_beats + period) return std::nullopt;
    }
    return period;
}

std::vector<PianoRollNote> flatten_track_notes(const Track& track) {
    std::vector<PianoRollNote> notes;
    for (const Clip& clip : track.clips) {
        if (!clip.is_midi || clip.midi_notes.empty()) continue;
        const std::optional<float> period = midi_clip_loop_length(clip);
        if (!period || !(clip.length_beats > *period + kRepeatTolerance)) {
            notes.insert(notes.end(), clip.midi_notes.begin(), clip.midi_notes.end());
            continue;
        }
        const float clip_end = clip.start_beats + clip.length_beats;
        std::size_t copies = 0;
        for (const PianoRollNote& note : clip.midi_notes) {
            const float offset = note.start_beats - clip.start_beats;
            if (!(offset >= 0.0f && offset < *period)) continue;
            for (std::size_t k = 0; copies < kMaxNoteCopiesPerClip; ++k, ++copies) {
                const float start = clip.start_beats + offset + static_cast<float>(k) * *period;
                if (!(start < clip_end)) break;
                PianoRollNote copy = note;
                copy.start_beats = start;
                notes.push_back(copy);
            }
        }
    }
    // A start that is not a number compares as equal to every other.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const PianoRollNote& a, const PianoRollNote& b) { return a.start_beats < b.start_beats; });
    return notes;
}

}  // namespace velmora
