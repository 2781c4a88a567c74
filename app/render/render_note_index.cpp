/*
 * Turns a note list into sample-ordered marks, two per note, and walks them block by block with a
 * cursor that moves only forward. Marks hold positions and not notes, so both functions must be
 * given the same list. The two scratch lists live in the index and are refilled for each block.
 */
#include "app/render/render_note_index.h"

#include <algorithm>

#include "app/mix/note_events.h"

namespace velmora {

RenderNoteIndex index_render_notes(const std::vector<PianoRollNote>& notes, double samples_per_beat,
                                   std::uint64_t first_sample) {
    RenderNoteIndex index;
    index.marks.reserve(notes.size() * 2);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto [on, off] = note_event_samples(notes[i], samples_per_beat);
        index.marks.push_back({on, i});
        index.marks.push_back({off, i});
    }
    std::sort(index.marks.begin(), index.marks.end(), [](const RenderNoteIndex::Mark& a, const RenderNoteIndex::Mark& b) {
        return a.sample < b.sample;
    });
    // Starts at the first mark at or after `first_sample`: with marks at 0, 480 and 960 and a
    // start of 480, `next` becomes 1. A note begun earlier is still found through its note-off.
    index.next = static_cast<std::size_t>(
        std::lower_bound(index.marks.begin(), index.marks.end(), first_sample,
                         [](const RenderNoteIndex::Mark& mark, std::uint64_t sample) { return mark.sample < sample; }) -
        index.marks.begin());
    return index;
}

const std::vector<PianoRollNote>& notes_in_block(RenderNoteIndex& index, const std::vector<PianoRollNote>& notes,
                                                 std::uint64_t block_start, std::uint64_t block_end) {
    index.block_positions.clear();
    while (index.next < index.marks.size() && index.marks[index.next].sample < block_end) {
        const RenderNoteIndex::Mark& mark = index.marks[index.next++];
        // A mark before the block is passed over for good, so a gap between two blocks drops its
        // events.
        if (mark.sample >= block_start) index.block_positions.push_back(mark.note);
    }
    // A note with both events in the block is listed once, and the notes keep
    // their order so that events at the same sample keep theirs.
    std::sort(index.block_positions.begin(), index.block_positions.end());
    index.block_positions.erase(std::unique(index.block_positions.begin(), index.block_positions.end()),
                                index.block_positions.end());
    index.block_notes.clear();
    for (std::size_t position : index.block_positions) {
        // A position beyond a list that has since become shorter is skipped.
        if (position < notes.size()) index.block_notes.push_back(notes[position]);
    }
    return index.block_notes;
}

}  // namespace velmora
