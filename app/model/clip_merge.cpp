/*
 * Joins clips in three steps: collect and check the group, build the merged clip, then swap it in.
 * The group holds copies, so building the merged clip leaves the tracks alone until the final step
 * removes the originals. The steps do not repeat each other's checks, so callers run them in
 * order.
 */
#include "app/model/clip_merge.h"

#include <algorithm>
#include <cmath>

#include "app/core/text.h"
#include "app/model/clip_edits.h"
#include "app/model/clip_location.h"
#include "app/model/clip_split.h"
#include "app/model/note_flattening.h"

namespace velmora {

namespace {

float clip_end(const Clip& clip) { return clip.start_beats + clip.length_beats; }

}  // namespace

std::optional<MergeGroup> collect_merge_group(const std::vector<Track>& tracks, const std::set<std::uint64_t>& ids) {
    if (ids.size() < 2) return std::nullopt;
    MergeGroup group;
    // The set yields ids in ascending order, and the stable sort below keeps that order for clips
    // with equal starts. The lowest id then comes first and lends the merged clip its fields.
    for (const std::uint64_t id : ids) {
        const std::optional<ClipLocation> at = find_clip_location(tracks, id);
        if (!at) return std::nullopt;
        const Clip& clip = tracks[at->track].clips[at->clip];
        // The first clip found sets the track and kind that the others must match.
        if (group.clips.empty()) {
            group.track = at->track;
            group.is_midi = clip.is_midi;
        } else if (at->track != group.track || clip.is_midi != group.is_midi) {
            return std::nullopt;
        }
        group.clips.push_back(clip);
    }
    // A start that is not a number compares as equal to every other.
    std::stable_sort(group.clips.begin(), group.clips.end(),
                     [](const Clip& a, const Clip& b) { return a.start_beats < b.start_beats; });
    return group;
}

bool midi_clips_adjoin(const MergeGroup& group) {
    for (std::size_t i = 1; i < group.clips.size(); ++i) {
        // After a clip ending at beat 4, a start at 4.04 is accepted and one at 4.1 is refused. An
        // overlap makes the difference negative and passes.
        if (group.clips[i].start_beats - clip_end(group.clips[i - 1]) > kMaxMidiMergeGapBeats) return false;
    }
    return true;
}

// Needs a group with at least one clip, sorted by start, as collect_merge_group returns it.
Clip merged_midi_clip(const MergeGroup& group, std::uint64_t id) {
    const Clip& first = group.clips.front();
    Clip merged = first;
    merged.id = id;
    merged.track = group.track;
    // Clips covering beats 4 to 8 and 8 to 12 give 12 - 4 = 8 beats.
    merged.length_beats = std::fmax(clip_end(group.clips.back()) - first.start_beats, 0.0f);
    merged.midi_notes.clear();
    for (const Clip& clip : group.clips) {
        const std::vector<PianoRollNote> notes = unrolled_clip_notes(clip);
        merged.midi_notes.insert(merged.midi_notes.end(), notes.begin(), notes.end());
    }
    // Notes were appended clip by clip, so overlapping clips can leave them out of order.
    sort_notes_by_start(merged.midi_notes);
    // A source as long as the clip keeps it from looping; the lower bound applies to very short
    // clips.
    merged.midi_source_beats = std::fmax(merged.length_beats, kMinMidiSourceBeats);
    if (is_blank(first.name)) merged.name = "Merged";
    return merged;
}

void replace_with_merged_clip(std::vector<Track>& tracks, const MergeGroup& group, Clip merged) {
    // Clips are removed by id because each removal shifts the positions of those after it.
    for (const Clip& clip : group.clips) take_clip_in(tracks, clip.id);
    tracks[group.track].clips.push_back(std::move(merged));
}

}  // namespace velmora
