#pragma once
// A block's CLAP events: the engine's notes and controller changes and the
// queued parameter values, in time order, in storage reserved once.

#include <clap/events.h>

#include <cstddef>
#include <span>
#include <vector>

#include "app/plugins/plugin_instance.h"
#include "app/plugins/midi_event.h"

namespace velmora {

union ClapEvent {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_midi_t midi;
    clap_event_param_value_t param;
};

// A parameter-value event for the whole plug-in (no note, port, channel or key).
ClapEvent clap_param_event(clap_id id, double value);
// A note or raw MIDI event at its frame, kept inside a block of `frames`.
ClapEvent clap_midi_event(const MidiEvent& event, std::uint32_t frames);
// Where the song stands at a block's first frame, in 4/4.
clap_event_transport_t clap_transport(const BlockTransport& transport);

class ClapEventList {
public:
    // Queued parameter values have room for as many as a block's events; the
    // list has room for both, so that the block of a playback start's resets
    // fills it without allocating.
    static constexpr std::size_t kReservedParamValues = kBlockEventRoom;
    static constexpr std::size_t kReservedEvents = kReservedParamValues + kBlockEventRoom;
    ClapEventList() { events_.reserve(kReservedEvents); }
    // Room for `count` queued values besides a block's events, so that a
    // block taking the most a change queue hands out does not allocate.
    void reserve_param_values(std::size_t count) { events_.reserve(count + kBlockEventRoom); }
    ClapEventList(const ClapEventList&) = delete;
    ClapEventList& operator=(const ClapEventList&) = delete;

    void clear() { events_.clear(); }
    void push(const ClapEvent& event) { events_.push_back(event); }
    // Stable, without allocating: events of equal time keep their order.
    void sort_by_time();
    std::span<const ClapEvent> events() const { return events_; }

    // What the plug-in reads this list through.
    const clap_input_events_t* input() const { return &input_; }

private:
    static uint32_t CLAP_ABI size(const clap_input_events_t* list);
    static const clap_event_header_t* CLAP_ABI get(const clap_input_events_t* list, uint32_t index);

    std::vector<ClapEvent> events_;
    const clap_input_events_t input_{this, size, get};
};

// Takes whatever the plug-in reports and drops it: nothing reads a plug-in's
// output events.
const clap_output_events_t* discarding_clap_output_events();

}  // namespace velmora
