/*
 * Carries the notes of one linked clip over to its copies on the same track. Note starts are
 * absolute beats, so the notes inside the edited clip's window are first made relative to its
 * start and then shifted to the start of each copy. A copy's whole note list is replaced, while
 * the edited clip keeps its own, including notes outside its window.
 */
#include "app/piano_roll/linked_clips.h"

#include <algorithm>

namespace velmora {

namespace {

// The clip's notes that overlap its window, their starts relative to the
// clip's start (not before it). Notes a move left outside are not copied.
std::vector<PianoRollNote> notes_in_window(const Clip& clip) {
    const float start = clip.start_beats;
    const float end = start + clip.length_beats;
    std::vector<PianoRollNote> relative;
    for (const PianoRollNote& note : clip.midi_notes) {
        // A note that ends exactly at the window's start or begins exactly at its end does not
        // overlap it.
        if (!(note.start_beats < end && note.start_beats + note.length_beats > start)) continue;
        PianoRollNote copy = note;
        copy.start_beats = std::max(note.start_beats - start, 0.0f);
        relative.push_back(copy);
    }
    return relative;
}

}  // namespace

bool crop_clip_notes(std::vector<Track>& tracks, std::size_t track, std::uint64_t clip_id) {
    if (track >= tracks.size()) return false;
    std::vector<Clip>& clips = tracks[track].clips;
    const auto edited = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == clip_id; });
    if (edited == clips.end() || !edited->link_id) return false;
    const std::uint64_t link = *edited->link_id;
    const std::vector<PianoRollNote> relative = notes_in_window(*edited);
    // Without this, a clip with no notes in its window would empty all its copies.
    if (relative.empty()) return false;

    bool changed = false;
    for (Clip& copy : clips) {
        if (copy.id == clip_id || copy.link_id != link) continue;
        std::vector<PianoRollNote> placed = relative;
        // A note at beat 5 in a clip starting at 4 is 1 relative, and lands at 13 in a copy
        // starting at 12.
        for (PianoRollNote& note : placed) note.start_beats = std::max(note.start_beats + copy.start_beats, 0.0f);
        // Copies already in step do not count as a change.
        if (copy.midi_notes == placed) continue;
        copy.midi_notes = std::move(placed);
        changed = true;
    }
    return changed;
}

}  // namespace velmora
