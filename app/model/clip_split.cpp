/*
 * Cuts one clip into a left and a right part. The cutting itself works on copies and needs no
 * project; the project edit around it finds the clip, picks the new id and name, copies per-clip
 * settings and stores both parts. A refused cut returns before anything in the project changes.
 */
#include "app/model/clip_split.h"

#include <algorithm>
#include <cmath>

#include "app/model/clip_ids.h"
#include "app/model/clip_links.h"
#include "app/model/clip_location.h"
#include "app/model/note_flattening.h"

namespace velmora {

namespace {

// The piece of the note inside [from, to), when it is long enough to keep.
std::optional<PianoRollNote> note_piece(const PianoRollNote& note, float from, float to) {
    const float note_end = note.start_beats + note.length_beats;
    // Written as a negated condition, so a note whose start or length is not a number is refused
    // too.
    if (!(note_end > from && note.start_beats < to)) return std::nullopt;
    PianoRollNote piece = note;
    piece.start_beats = std::max(note.start_beats, from);
    piece.length_beats = std::min(note_end, to) - piece.start_beats;
    if (!(piece.length_beats > kMinNotePieceBeats)) return std::nullopt;
    return piece;
}

}  // namespace

// The part before beat 0 is not counted: a clip starting at -1 with length 4 spans 0 to 3. The end
// is held at least kMinClipExtentBeats after the start, so the span is never reversed.
ClipCutSpan clip_cut_span(const Clip& clip) {
    const float start = std::fmax(clip.start_beats, 0.0f);
    return {start, std::fmax(clip.start_beats + clip.length_beats, start + kMinClipExtentBeats)};
}

// Both bounds are strict, so a cut exactly at the guard distance is refused.
bool cut_fits_span(const ClipCutSpan& span, float beat) {
    return beat > span.start + kSplitEdgeGuardBeats && beat < span.end - kSplitEdgeGuardBeats;
}

std::optional<std::pair<Clip, Clip>> split_clip_parts(const Clip& clip, float beat, std::uint64_t right_id) {
    const ClipCutSpan span = clip_cut_span(clip);
    // Clamped into the span, a cut outside it lands on an edge and is refused.
    const float cut = std::clamp(beat, span.start, span.end);
    if (!cut_fits_span(span, cut)) return std::nullopt;

    Clip left = clip;
    left.length_beats = std::fmax(cut - span.start, kMinSplitPartBeats);
    Clip right = clip;
    right.id = right_id;
    right.start_beats = cut;
    right.length_beats = std::fmax(span.end - cut, kMinSplitPartBeats);
    // The right part begins deeper in the audio by the length of the left one. Cutting a clip of
    // beats 4 to 12 at beat 6 leaves 2 beats on the left and 6 on the right, and adds 2 to the
    // offset.
    right.audio_offset_beats = std::fmax(clip.audio_offset_beats + left.length_beats, 0.0f);

    if (clip.is_midi) {
        left.midi_notes.clear();
        right.midi_notes.clear();
        // Loops are written out first, since a cut may fall inside any repetition. A note across
        // the cut gives a piece to each side: with a cut at 6, a note from 5 to 7 becomes 5 to 6
        // and 6 to 7. Pieces no longer than kMinNotePieceBeats are dropped.
        for (const PianoRollNote& note : unrolled_clip_notes(clip)) {
            if (auto piece = note_piece(note, span.start, cut)) left.midi_notes.push_back(*piece);
            if (auto piece = note_piece(note, cut, span.end)) right.midi_notes.push_back(*piece);
        }
        // Neither part repeats: each holds its whole stretch written out.
        left.midi_source_beats = std::fmax(left.length_beats, kMinMidiSourceBeats);
        right.midi_source_beats = std::fmax(right.length_beats, kMinMidiSourceBeats);
    }
    return std::pair{std::move(left), std::move(right)};
}

std::optional<std::uint64_t> split_clip_in(ProjectState& project, std::uint64_t clip_id, float beat) {
    const std::optional<ClipLocation> at = find_clip_location(project.tracks, clip_id);
    if (!at) return std::nullopt;
    // Taken before the insertion, while the scan still sees only existing clips.
    const std::uint64_t right_id = next_clip_id_of(project.tracks);
    std::vector<Clip>& clips = project.tracks[at->track].clips;
    auto parts = split_clip_parts(clips[at->clip], beat, right_id);
    if (!parts) return std::nullopt;
    // Only the right part is renamed; the left keeps the old name and id. Both remain copies of
    // the original's link id.
    parts->second.name = unique_clip_name_in(project.tracks, at->track, clips[at->clip].name, clip_id);

    const auto settings = project.performance_clip_settings.find(clip_id);
    if (settings != project.performance_clip_settings.end()) {
        // The left part still finds its settings under the old id, so only the right one needs an
        // entry.
        project.performance_clip_settings[right_id] = clone_performance_clip_settings(settings->second);
    }
    clips[at->clip] = std::move(parts->first);
    // Inserted directly behind the left part, so the two stay neighbours in the list. The
    // insertion may move the list's storage, so pointers to its clips do not survive it.
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(at->clip) + 1, std::move(parts->second));
    return right_id;
}

}  // namespace velmora
