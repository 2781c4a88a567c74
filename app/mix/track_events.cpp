/*
 * Collects what an instrument hears in one block into a single time-ordered list, then splits off
 * the controllers that act on parameters. Both steps refill lists the caller owns.
 */
#include "app/mix/track_events.h"

#include <algorithm>

#include "app/mix/note_events.h"

namespace velmora {

namespace {
// Controllers 120 to 127 are MIDI's channel mode messages, such as all notes off, so they reach
// the instrument even when assigned.
constexpr std::uint8_t kFirstReservedController = 120;
}  // namespace

void gather_instrument_events(const InstrumentEventSources& sources, std::vector<MidiEvent>& out) {
    out.clear();
    append_reset_events(sources.restart, sources.looped, out);
    if (sources.release_held_keys) append_note_offs_for_every_key(out);
    out.insert(out.end(), sources.notes.begin(), sources.notes.end());
    out.insert(out.end(), sources.launched.begin(), sources.launched.end());
    if (sources.live_input) {
        // A busy lock leaves the queue for a later block. Copying and clearing under one lock
        // loses no event and plays none twice.
        if (auto live = sources.live_input->try_lock()) {
            out.insert(out.end(), (*live)->begin(), (*live)->end());
            (*live)->clear();
        }
    }
    sort_events_in_time_order(out);
}

void play_or_apply_learned_controllers(std::span<const MidiEvent> events, const CcParamMap* learned,
                                       const PluginRef& instrument, std::vector<MidiEvent>& played) {
    played.clear();
    for (const MidiEvent& event : events) {
        if (learned && event.kind == MidiEvent::Kind::ControlChange && event.controller() < kFirstReservedController) {
            // The channel is part of the key: the same controller on another channel is still
            // played.
            const auto mapped = learned->find({event.channel, event.controller()});
            if (mapped != learned->end()) {
                instrument.set_param(mapped->second, std::clamp(static_cast<double>(event.value()) / 127.0, 0.0, 1.0));
                continue;
            }
        }
        played.push_back(event);
    }
}

}  // namespace velmora
