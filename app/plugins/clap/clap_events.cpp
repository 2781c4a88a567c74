/*
 * Builds the events a CLAP plug-in receives and serves them through the callbacks of its input
 * list. Parameter, note and controller events share the ClapEvent type, and the common header at
 * its start lets the list sort and return them without knowing the kind. The transport is worked
 * out afresh from the sample position and tempo. Events the plug-in sends back are accepted and
 * dropped.
 */
#include "app/plugins/clap/clap_events.h"

#include <clap/fixedpoint.h>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

clap_event_header_t header(std::uint32_t size, std::uint32_t time, std::uint16_t type) {
    return {size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

// Returning true tells the plug-in that its event was taken, so it has no cause to treat the queue
// as full.
bool CLAP_ABI accept_and_drop(const clap_output_events_t*, const clap_event_header_t*) { return true; }

const clap_output_events_t kDiscarding{nullptr, accept_and_drop};

}  // namespace

ClapEvent clap_param_event(clap_id id, double value) {
    ClapEvent event{};
    // The four -1 values are CLAP wildcards for note id, port, channel and key, so the value
    // applies to the parameter as a whole.
    event.param = {header(sizeof(clap_event_param_value_t), 0, CLAP_EVENT_PARAM_VALUE), id, nullptr, -1, -1, -1, -1, value};
    return event;
}

ClapEvent clap_midi_event(const MidiEvent& midi, std::uint32_t frames) {
    ClapEvent event{};
    // Keeps the time inside the block: offset 600 in a 512-frame block becomes 511, and an empty
    // block gives 0.
    const std::uint32_t time = std::min<std::uint32_t>(midi.sample_offset, frames > 0 ? frames - 1 : 0);
    const auto channel = static_cast<std::int16_t>(std::min<int>(midi.channel, 15));
    if (midi.kind == MidiEvent::Kind::ControlChange) {
        // Controllers travel as raw MIDI: status 0xB0 plus the channel, so channel 2 gives 0xB2.
        // Here key holds the controller number and velocity its value.
        event.midi = {header(sizeof(clap_event_midi_t), time, CLAP_EVENT_MIDI), 0,
                      {static_cast<std::uint8_t>(0xB0 + channel), std::min<std::uint8_t>(midi.key, 127),
                       std::min<std::uint8_t>(midi.velocity, 127)}};
        return event;
    }
    // Any kind left that is not NoteOn is sent as a note off. Velocity is scaled from 0..127 to
    // 0..1, so 100 becomes about 0.787.
    const std::uint16_t type = midi.kind == MidiEvent::Kind::NoteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF;
    // Note id -1: the host does not track notes by id.
    event.note = {header(sizeof(clap_event_note_t), time, type), -1, 0, channel,
                  static_cast<std::int16_t>(std::min<int>(midi.key, 127)),
                  std::clamp(std::min<int>(midi.velocity, 127) / 127.0, 0.0, 1.0)};
    return event;
}

clap_event_transport_t clap_transport(const BlockTransport& transport) {
    clap_event_transport_t out{};
    out.header = header(sizeof(clap_event_transport_t), 0, CLAP_EVENT_TRANSPORT);
    out.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
                CLAP_TRANSPORT_HAS_TIME_SIGNATURE | (transport.playing ? CLAP_TRANSPORT_IS_PLAYING : 0u);
    // 96000 samples at 48000 Hz are 2 seconds, which at tempo 120 make 4 beats. A sample rate of 0
    // gives position 0 instead of a division by zero.
    const double seconds = transport.sample_rate > 0 ? static_cast<double>(transport.position_samples) / transport.sample_rate : 0.0;
    const double beats = seconds * transport.tempo / 60.0;
    // CLAP positions are fixed-point integers, so beats and seconds are multiplied by their
    // factors and rounded.
    out.song_pos_beats = std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR));
    out.song_pos_seconds = std::llround(seconds * static_cast<double>(CLAP_SECTIME_FACTOR));
    out.tempo = transport.tempo;
    // Bars are 4 beats long, matching the 4/4 signature set below, and are counted from 0: beat
    // 9.5 lies in bar 2, which starts at beat 8.
    const double bar_start_beats = std::floor(beats / 4.0) * 4.0;
    out.bar_start = std::llround(bar_start_beats * static_cast<double>(CLAP_BEATTIME_FACTOR));
    out.bar_number = static_cast<std::int32_t>(bar_start_beats / 4.0);
    out.tsig_num = 4;
    out.tsig_denom = 4;
    return out;
}

void ClapEventList::sort_by_time() {
    // Insertion sort: the list is nearly sorted already, and a stable
    // library sort may allocate.
    for (std::size_t i = 1; i < events_.size(); ++i) {
        const ClapEvent moving = events_[i];
        std::size_t j = i;
        // The strict comparison leaves events of equal time in the order they were added, so a
        // note off queued before a note on stays before it.
        for (; j > 0 && events_[j - 1].header.time > moving.header.time; --j) events_[j] = events_[j - 1];
        events_[j] = moving;
    }
}

uint32_t CLAP_ABI ClapEventList::size(const clap_input_events_t* list) {
    // The ctx field must point to the ClapEventList itself, since both callbacks cast it back.
    return static_cast<uint32_t>(static_cast<const ClapEventList*>(list->ctx)->events_.size());
}

const clap_event_header_t* CLAP_ABI ClapEventList::get(const clap_input_events_t* list, uint32_t index) {
    const auto& events = static_cast<const ClapEventList*>(list->ctx)->events_;
    // The pointer leads into the list's own storage, so it holds only until the events change. An
    // index past the end gives null.
    return index < events.size() ? &events[index].header : nullptr;
}

// One constant list serves every caller, as it has no context and keeps nothing.
const clap_output_events_t* discarding_clap_output_events() { return &kDiscarding; }

}  // namespace velmora
