#pragma once
// What process() and params.flush do with the host's events and buffers:
// describe them for the log and apply them.

#include <clap/process.h>

#include <string>

#include "clap_instance.h"

namespace velmora::probe {

// "events=<type>@<time>,... params=<id>:<value>,..." ("none" for an empty
// list). Types: note_on, note_off, note_choke, note_end, note_expression,
// param, param_mod, gesture_begin, gesture_end, transport, midi, sysex, midi2,
// other.
std::string describe_events(const clap_input_events_t* events);

// "tempo=<bpm> position=<samples>" ("none" for what the flags leave out), or
// "transport=none". The position comes from the seconds timeline.
std::string describe_transport(const clap_event_transport_t* transport, double sample_rate);

// "in_channels=<count>,... out_channels=<count>,..." per port ("none" without ports).
std::string describe_channels(const clap_process_t& process);

// Applies the parameter values among `events` (all of them, whatever their time).
void apply_param_values(Instance& instance, const clap_input_events_t* events);

// Renders one block into the first output port, applying the events at their
// times: effect: output = input x volume; instrument: output = volume from the
// first note-on since activation on, 0 before. Other output ports are silenced.
void render_block(Instance& instance, const clap_process_t& process);

}  // namespace velmora::probe
