/*
 * Changes clips in place inside the track lists after looking each one up by id. An unknown id
 * leaves the tracks untouched and gives an empty result. Moving between tracks is built on taking
 * the clip out, and positions found before such a removal no longer hold for later clips of that
 * track.
 */
#include "app/model/clip_edits.h"

#include <algorithm>
#include <cmath>

#include "app/model/clip_location.h"

namespace velmora {

std::optional<Clip> take_clip_in(std::vector<Track>& tracks, std::uint64_t clip_id) {
    const std::optional<ClipLocation> at = find_clip_location(tracks, clip_id);
    if (!at) return std::nullopt;
    std::vector<Clip>& clips = tracks[at->track].clips;
    // The clip is moved out before the erase, which would otherwise destroy it.
    Clip taken = std::move(clips[at->clip]);
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(at->clip));
    return taken;
}

std::optional<ClipMove> move_clip_in(std::vector<Track>& tracks, std::uint64_t clip_id, std::size_t track, float beat) {
    const std::optional<ClipLocation> at = find_clip_location(tracks, clip_id);
    if (!at) return std::nullopt;
    // A track held the clip, so there is a last track.
    const std::size_t target = std::min(track, tracks.size() - 1);
    // With fmax, a beat that is not a number becomes 0 as well.
    const float start = std::fmax(beat, 0.0f);
    if (target == at->track) {
        Clip& clip = tracks[target].clips[at->clip];
        // Compared before the fields are overwritten. A stored track index that disagrees with the
        // list holding the clip also counts as a change.
        const bool changed = clip.start_beats != start || clip.track != target;
        clip.start_beats = start;
        clip.track = target;
        return ClipMove{at->track, changed};
    }
    // The lookup above succeeded, so this one does too and the result can be used unchecked. Only
    // a clip is removed, never a track, so `target` stays valid.
    std::optional<Clip> clip = take_clip_in(tracks, clip_id);
    clip->track = target;
    clip->start_beats = start;
    tracks[target].clips.push_back(std::move(*clip));
    return ClipMove{at->track, true};
}

std::optional<std::size_t> crop_clip_notes_in(std::vector<Track>& tracks, std::uint64_t clip_id, float window_start,
                                              float window_length) {
    const std::optional<ClipLocation> at = find_clip_location(tracks, clip_id);
    if (!at) return std::nullopt;
    const float window_end = window_start + window_length;
    std::vector<PianoRollNote>& notes = tracks[at->track].clips[at->clip].midi_notes;
    std::vector<PianoRollNote> kept;
    for (PianoRollNote note : notes) {
        const float note_end = note.start_beats + note.length_beats;
        // Notes that merely touch the window are left out. With a window from 4 to 8, a note
        // ending at 4 or starting at 8 goes, while one from 3 to 5 is cut to start 4, length 1.
        if (window_start >= note_end || window_end <= note.start_beats) continue;
        note.start_beats = std::max(note.start_beats, window_start);
        note.length_beats = std::min(note_end, window_end) - note.start_beats;
        // A note without length lying strictly inside the window passes the overlap test and is
        // dropped here.
        if (note.length_beats > 0.0f) kept.push_back(note);
    }
    notes = std::move(kept);
    return at->track;
}

}  // namespace velmora
