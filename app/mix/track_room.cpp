#include "app/mix/track_room.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Every list a block fills with events also takes the resets of a start or
// a loop wrap, launched notes and live input besides the note events.
template <class T>
void trade_if_short(std::vector<T>& in_use, std::vector<T>& larger) {
    if (larger.capacity() > in_use.capacity()) in_use.swap(larger);
}

std::size_t event_room(TrackRoom room) { return kBlockEventRoom + room.note_events; }

}  // namespace

double block_span_beats(std::size_t frames, double samples_per_beat) {
    // A rate that is not a number errs on the roomy side.
    const double rate = samples_per_beat > 1.0 ? samples_per_beat : 1.0;
    return (static_cast<double>(frames) + 2.0) / rate;
}

std::size_t densest_note_events(const NoteList& notes, double span_beats) {
    if (!notes) return 0;
    const std::vector<NoteIndex::Mark>& marks = notes.index().marks;
    // Each note event lies on a mark of its own, so a block meets at most
    // as many events as it has marks; the marks are in beat order.
    std::size_t densest = 0;
    std::size_t end = 0;
    for (std::size_t first = 0; first < marks.size(); ++first) {
        const double last_beat = static_cast<double>(marks[first].beat) + span_beats;
        end = std::max(end, first);
        while (end < marks.size() && static_cast<double>(marks[end].beat) <= last_beat) ++end;
        densest = std::max(densest, end - first);
    }
    return densest;
}

TrackRoom fresh_scratch_room() { return {0, 128, kTrackOutputRoom, kTrackOutputRoom * 2}; }

TrackRoom block_room(const PlaybackBlock& block) {
    return {0, 0, block.frames * block.channels, block.frames * kMaxInstrumentChannels};
}

TrackRoom room_for_both(TrackRoom a, TrackRoom b) {
    return {std::max(a.note_events, b.note_events), std::max(a.samples, b.samples),
            std::max(a.block_samples, b.block_samples), std::max(a.plugin_samples, b.plugin_samples)};
}

TrackScratch scratch_with_room(TrackRoom room) {
    TrackScratch scratch;
    const std::size_t events = event_room(room);
    scratch.note_positions.reserve(room.note_events);
    scratch.note_events.reserve(room.note_events);
    scratch.block_events.reserve(events);
    scratch.played_events.reserve(events);
    scratch.sampler_events.reserve(events);
    scratch.sampler_audio.reserve(room.samples);
    scratch.track_buffer.reserve(room.block_samples);
    scratch.spare_buffer.reserve(room.block_samples);
    scratch.plugin_buffer.reserve(room.plugin_samples);
    return scratch;
}

void trade_for_room(TrackScratch& in_use, TrackScratch& larger) {
    trade_if_short(in_use.note_positions, larger.note_positions);
    trade_if_short(in_use.note_events, larger.note_events);
    trade_if_short(in_use.block_events, larger.block_events);
    trade_if_short(in_use.played_events, larger.played_events);
    trade_if_short(in_use.sampler_events, larger.sampler_events);
    trade_if_short(in_use.sampler_audio, larger.sampler_audio);
    trade_if_short(in_use.track_buffer, larger.track_buffer);
    trade_if_short(in_use.spare_buffer, larger.spare_buffer);
    trade_if_short(in_use.plugin_buffer, larger.plugin_buffer);
}

}  // namespace velmora
