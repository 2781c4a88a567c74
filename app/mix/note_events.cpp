#include "app/mix/note_events.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

int rank(const MidiEvent& event) { return event.kind == MidiEvent::Kind::NoteOn ? 1 : 0; }

bool comes_before(const MidiEvent& a, const MidiEvent& b) {
    if (a.sample_offset != b.sample_offset) return a.sample_offset < b.sample_offset;
    return rank(a) < rank(b);
}
}  // namespace

std::uint64_t beats_to_sample(double beats, double samples_per_beat) {
    const double samples = std::round(beats * samples_per_beat);
    if (!(samples > 0.0)) return 0;
    if (samples >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(samples);
}

NoteEventSamples note_event_samples(const PianoRollNote& note, double samples_per_beat) {
    const std::uint64_t on = beats_to_sample(note.start_beats, samples_per_beat);
    // The end is summed in 32 bits, as the note stores its beats.
    std::uint64_t off = beats_to_sample(note.start_beats + note.length_beats, samples_per_beat);
    if (on >= off) off = on == UINT64_MAX ? on : on + 1;
    return {on, off};
}

void collect_clip_note_events(const std::vector<PianoRollNote>& notes, std::uint64_t block_start,
                              std::uint64_t block_end, double samples_per_beat, std::vector<MidiEvent>& out) {
    // Most notes of a track lie far from the block: a product tells so
    // before any rounding is done (a note's events stay within one sample
    // of its unrounded positions).
    const double first = static_cast<double>(block_start) - 2.0;
    const double last = static_cast<double>(block_end) + 1.0;
    for (const PianoRollNote& note : notes) {
        const double start = static_cast<double>(note.start_beats) * samples_per_beat;
        const double end = static_cast<double>(note.start_beats + note.length_beats) * samples_per_beat;
        if (start > last || (start >= 0.0 && end >= 0.0 && end < first && start < first)) continue;
        append_note_events(note, block_start, block_end, samples_per_beat, out);
    }
}

void append_note_events(const PianoRollNote& note, std::uint64_t block_start, std::uint64_t block_end,
                        double samples_per_beat, std::vector<MidiEvent>& out) {
    const auto [on, off] = note_event_samples(note, samples_per_beat);
    if (on >= block_start && on < block_end) {
        out.push_back(midi_note_on_at(0, note.midi_note, note.velocity, static_cast<std::uint32_t>(on - block_start)));
    }
    if (off >= block_start && off < block_end) {
        out.push_back(midi_note_off_at(0, note.midi_note, 0, static_cast<std::uint32_t>(off - block_start)));
    }
}

void append_reset_events(bool restart, bool looped, std::vector<MidiEvent>& out) {
    if (restart) {
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            out.push_back(midi_control_change(channel, kAllSoundOff, 0));
            out.push_back(midi_control_change(channel, kAllNotesOff, 0));
        }
        for (std::uint8_t channel = 0; channel < 16; ++channel) append_note_offs_for_every_key(out, channel);
    }
    if (looped) append_note_offs_for_every_key(out);
}

void append_note_offs_for_every_key(std::vector<MidiEvent>& out, std::uint8_t channel) {
    for (int key = 0; key < 128; ++key) out.push_back(midi_note_off(channel, static_cast<std::uint8_t>(key), 0));
}

void queue_note_offs_for_every_key(std::vector<MidiEvent>& queue) {
    constexpr std::size_t kKeys = 128;
    if (queue.size() >= kKeys) {
        bool already_queued = true;
        const std::size_t first = queue.size() - kKeys;
        for (std::size_t key = 0; key < kKeys && already_queued; ++key) {
            already_queued = queue[first + key] == midi_note_off(0, static_cast<std::uint8_t>(key), 0);
        }
        if (already_queued) return;
    }
    append_note_offs_for_every_key(queue);
}

namespace {

// Runs this short are sorted by insertion, which is quickest for them.
constexpr std::size_t kInsertionRun = 32;

void insertion_sort(MidiEvent* first, MidiEvent* last) {
    for (MidiEvent* i = first + (first != last ? 1 : 0); i < last; ++i) {
        const MidiEvent moving = *i;
        MidiEvent* j = i;
        while (j > first && comes_before(moving, *(j - 1))) {
            *j = *(j - 1);
            --j;
        }
        *j = moving;
    }
}

// Merges the sorted runs [first, middle) and [middle, last) in place and
// stably, by rotations: no buffer, so nothing is allocated.
void merge_in_place(MidiEvent* first, MidiEvent* middle, MidiEvent* last) {
    const std::size_t left = static_cast<std::size_t>(middle - first);
    const std::size_t right = static_cast<std::size_t>(last - middle);
    if (left == 0 || right == 0) return;
    if (left + right == 2) {
        if (comes_before(*middle, *first)) std::iter_swap(first, middle);
        return;
    }
    MidiEvent* left_cut = first;
    MidiEvent* right_cut = middle;
    if (left > right) {
        left_cut = first + left / 2;
        right_cut = std::lower_bound(middle, last, *left_cut, comes_before);
    } else {
        right_cut = middle + right / 2;
        left_cut = std::upper_bound(first, middle, *right_cut, comes_before);
    }
    MidiEvent* joined = std::rotate(left_cut, middle, right_cut);
    merge_in_place(first, left_cut, joined);
    merge_in_place(joined, right_cut, last);
}

}  // namespace

void sort_events_in_time_order(std::span<MidiEvent> events) {
    // A library stable sort may allocate a buffer on the audio thread, and
    // insertion alone takes quadratic time over the thousands of events of
    // a dense passage: short runs by insertion, then merges in place.
    MidiEvent* const begin = events.data();
    MidiEvent* const end = begin + events.size();
    for (MidiEvent* run = begin; run < end; run += std::min<std::ptrdiff_t>(kInsertionRun, end - run)) {
        insertion_sort(run, run + std::min<std::ptrdiff_t>(kInsertionRun, end - run));
    }
    for (std::size_t width = kInsertionRun; width < events.size(); width *= 2) {
        for (std::size_t first = 0; first + width < events.size(); first += 2 * width) {
            const std::size_t last = std::min(first + 2 * width, events.size());
            merge_in_place(begin + first, begin + first + width, begin + last);
        }
    }
}

}  // namespace velmora
