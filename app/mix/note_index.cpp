#include "app/mix/note_index.h"

#include <algorithm>

#include "app/mix/note_events.h"

namespace velmora {

namespace {

// A beat that rounds to the same sample at every tempo: a NaN or negative
// beat lies at sample 0, as note_event_samples places it.
float sample_beat(float beat) { return beat > 0.0f ? beat : 0.0f; }

}  // namespace

NoteIndex index_notes(const std::vector<PianoRollNote>& notes) {
    NoteIndex index;
    index.marks.reserve(notes.size() * 2);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PianoRollNote& note = notes[i];
        const float on = sample_beat(note.start_beats);
        // The note-off lies at the end's sample, or one sample after the
        // note-on when the end rounds onto or before it (note_event_samples):
        // the later of the two beats rounds to that sample or the one before.
        const float off = std::max(on, sample_beat(note.start_beats + note.length_beats));
        const auto position = static_cast<std::uint32_t>(i);
        index.marks.push_back({on, position});
        index.marks.push_back({off, position});
    }
    std::stable_sort(index.marks.begin(), index.marks.end(),
                     [](const NoteIndex::Mark& a, const NoteIndex::Mark& b) { return a.beat < b.beat; });
    return index;
}

void collect_indexed_note_events(const std::vector<PianoRollNote>& notes, const NoteIndex& index,
                                 std::uint64_t block_start, std::uint64_t block_end, double samples_per_beat,
                                 std::vector<std::uint32_t>& positions, std::vector<MidiEvent>& out) {
    // Rounding is monotonic, so the marks stay in sample order at any tempo;
    // a mark one sample before the block may stand for a note-off inside it.
    const auto sample_of = [samples_per_beat](const NoteIndex::Mark& mark) {
        return beats_to_sample(static_cast<double>(mark.beat), samples_per_beat);
    };
    const std::uint64_t lowest = block_start > 0 ? block_start - 1 : 0;
    auto mark = std::partition_point(index.marks.begin(), index.marks.end(),
                                     [&](const NoteIndex::Mark& m) { return sample_of(m) < lowest; });
    positions.clear();
    for (; mark != index.marks.end() && sample_of(*mark) < block_end; ++mark) positions.push_back(mark->note);
    // In note-list order, each note once, as the whole list would give them.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (const std::uint32_t position : positions) {
        if (position < notes.size()) append_note_events(notes[position], block_start, block_end, samples_per_beat, out);
    }
}

NoteList::NoteList(std::vector<PianoRollNote> notes) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->index = index_notes(notes);
    snapshot->notes = std::move(notes);
    snapshot_ = std::move(snapshot);
}

}  // namespace velmora
