/*
 * Turns looping MIDI clips into plain note lists and checks how large those lists would get.
 * Unrolling, flattening and limit checking share one walker, play_clip_notes, which hands each
 * played note to a callback and stops when that returns false. Because the check counts the same
 * notes that flattening would store, the two agree on what fits. The walker emits all repeats of
 * one note before the next note, so the collected lists are sorted afterwards.
 */
#include "app/model/note_flattening.h"

#include <algorithm>
#include <string>

namespace velmora {

namespace {
// Clips this much longer than their period repeat; shorter excess is rounding.
constexpr float kRepeatTolerance = 0.0001f;

// The loop period of a clip that plays its notes more than once.
std::optional<float> repeat_period(const Clip& clip) {
    const std::optional<float> period = midi_clip_loop_length(clip);
    // Written as a negated comparison so that a length that is not a number counts as not
    // repeating. Without a source length the period is the clip's own length, so such a clip never
    // repeats.
    if (!period || !(clip.length_beats > *period + kRepeatTolerance)) return std::nullopt;
    return period;
}

// Calls play(note) for every note the clip plays, each repeat of a looping
// clip's notes included, until play returns false. Returns false when it was
// stopped that way.
template <class Play>
bool play_clip_notes(const Clip& clip, Play&& play) {
    if (!clip.is_midi || clip.midi_notes.empty()) return true;
    const std::optional<float> period = repeat_period(clip);
    if (!period) {
        for (const PianoRollNote& note : clip.midi_notes) {
            if (!play(note)) return false;
        }
        return true;
    }
    const float clip_end = clip.start_beats + clip.length_beats;
    for (const PianoRollNote& note : clip.midi_notes) {
        const float offset = note.start_beats - clip.start_beats;
        // A start that is not a number passes the range test in midi_clip_loop_length and is
        // dropped here.
        if (!(offset >= 0.0f && offset < *period)) continue;
        for (std::size_t k = 0;; ++k) {
            // Computed from k each time, so rounding does not build up over many repeats. With
            // clip start 8, length 10, period 4 and a note at 9, the starts are 9, 13 and 17; 21
            // is past the end at 18.
            const float start = clip.start_beats + offset + static_cast<float>(k) * *period;
            if (!(start < clip_end)) break;
            PianoRollNote copy = note;
            copy.start_beats = start;
            if (!play(copy)) return false;
        }
    }
    return true;
}

std::string clip_past_limit_text(const Clip& clip, std::size_t track_index, std::size_t limit, const char* whole) {
    return "Clip \"" + clip.name + "\" (id " + std::to_string(clip.id) + ") on track " +
           std::to_string(track_index + 1) + " plays more notes, counting every repeat of its loop, than " + whole +
           " can hold (" + std::to_string(limit) + ")";
}

}  // namespace

void sort_notes_by_start(std::vector<PianoRollNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const PianoRollNote& a, const PianoRollNote& b) { return a.start_beats < b.start_beats; });
}

std::optional<float> midi_clip_loop_length(const Clip& clip) {
    if (!clip.is_midi) return std::nullopt;
    const float period = clip.midi_source_beats.value_or(clip.length_beats);
    if (!(period > 0.0f)) return std::nullopt;
    for (const PianoRollNote& note : clip.midi_notes) {
        if (note.start_beats < clip.start_beats || note.start_beats >= clip.start_beats + period) return std::nullopt;
    }
    return period;
}

std::vector<PianoRollNote> unrolled_clip_notes(const Clip& clip) {
    // Stored notes are returned in their stored order, without sorting.
    if (!repeat_period(clip)) return clip.midi_notes;
    std::vector<PianoRollNote> notes;
    play_clip_notes(clip, [&](const PianoRollNote& note) {
        if (notes.size() >= kMaxFlattenedNotesPerTrack) return false;
        notes.push_back(note);
        return true;
    });
    sort_notes_by_start(notes);
    return notes;
}

std::vector<PianoRollNote> flatten_track_notes(const Track& track) {
    std::vector<PianoRollNote> notes;
    for (const Clip& clip : track.clips) {
        const bool whole = play_clip_notes(clip, [&](const PianoRollNote& note) {
            if (notes.size() >= kMaxFlattenedNotesPerTrack) return false;
            notes.push_back(note);
            return true;
        });
        // The track's list is full, so later clips could add nothing. The cut follows clip order,
        // not time, since sorting comes after it.
        if (!whole) break;
    }
    sort_notes_by_start(notes);
    return notes;
}

Result<void> check_flattened_note_limits(const std::vector<Track>& tracks) {
    std::size_t in_project = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        std::size_t in_track = 0;
        for (const Clip& clip : tracks[t].clips) {
            // Counted one by one, so the count is the flattened list's; it stops
            // at the first note past a limit.
            const bool fits = play_clip_notes(clip, [&](const PianoRollNote&) {
                // The track test comes first and short-circuits: a note past the track limit
                // leaves in_project untouched, and in_track alone then tells which limit was hit.
                return ++in_track <= kMaxFlattenedNotesPerTrack && ++in_project <= kMaxFlattenedNotesPerProject;
            });
            if (fits) continue;
            if (in_track > kMaxFlattenedNotesPerTrack) {
                return fail(clip_past_limit_text(clip, t, kMaxFlattenedNotesPerTrack, "a track"));
            }
            return fail(clip_past_limit_text(clip, t, kMaxFlattenedNotesPerProject, "a project"));
        }
    }
    return {};
}

}  // namespace velmora
