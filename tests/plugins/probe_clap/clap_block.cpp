/*
 * Turns the host's event lists and audio buffers into log text and applies them to an instance.
 * Rendering walks frames and events side by side: the events due at a frame are applied to the
 * instance first, then the frame's samples are computed from the instance's state. That state
 * lives in the instance, so it carries over from block to block. A flush shares the parameter step
 * but leaves notes alone. The sample width is a template argument, picked from the pointers the
 * host filled in for the first output port.
 */
#include "clap_block.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "clap_params.h"
#include "probe_log.h"

namespace velmora::probe {
namespace {

// A missing list, or one without a size function, counts as empty, so callers can loop without
// null checks of their own.
uint32_t event_count(const clap_input_events_t* events) {
    return events != nullptr && events->size != nullptr ? events->size(events) : 0;
}

// `events` itself is not checked: callers only come here with an index below event_count(), which
// is 0 for a null list. The result may be null, and callers have to allow for that.
const clap_event_header_t* event_at(const clap_input_events_t* events, uint32_t index) {
    return events->get != nullptr ? events->get(events, index) : nullptr;
}

// The event as `Event` when it is a core event of `type` that is big enough.
template <class Event>
const Event* core_event(const clap_event_header_t* header, uint16_t type) {
    // A type number means something only within its space, so both are compared. The size check
    // keeps the cast from exposing fields past the end of a shorter event; a larger event passes.
    if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != type ||
        header->size < sizeof(Event)) {
        return nullptr;
    }
    // The cast works because the CLAP event structs used here begin with their header.
    return reinterpret_cast<const Event*>(header);
}

const char* type_name(const clap_event_header_t& header) {
    // Another space may reuse a core type number for something else, so the number is not looked
    // up.
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID) return "other";
    switch (header.type) {
        case CLAP_EVENT_NOTE_ON: return "note_on";
        case CLAP_EVENT_NOTE_OFF: return "note_off";
        case CLAP_EVENT_NOTE_CHOKE: return "note_choke";
        case CLAP_EVENT_NOTE_END: return "note_end";
        case CLAP_EVENT_NOTE_EXPRESSION: return "note_expression";
        case CLAP_EVENT_PARAM_VALUE: return "param";
        case CLAP_EVENT_PARAM_MOD: return "param_mod";
        case CLAP_EVENT_PARAM_GESTURE_BEGIN: return "gesture_begin";
        case CLAP_EVENT_PARAM_GESTURE_END: return "gesture_end";
        case CLAP_EVENT_TRANSPORT: return "transport";
        case CLAP_EVENT_MIDI: return "midi";
        case CLAP_EVENT_MIDI_SYSEX: return "sysex";
        case CLAP_EVENT_MIDI2: return "midi2";
        default: return "other";
    }
}

void apply_param_value(Instance& instance, const clap_event_param_value_t& event) {
    // Values outside the range are a host fault; the log shows them as sent.
    std::atomic<double>* value = param_value(instance, event.param_id);
    // An id without a stored value is ignored. NaN is dropped so that the previous value stays; a
    // NaN volume would turn the samples it multiplies into NaN.
    if (value != nullptr && !std::isnan(event.value)) {
        value->store(clamp_to_range(event.param_id, event.value));
    }
}

// Applies one event to the instance; true when it was a note-on.
bool apply_event(Instance& instance, const clap_event_header_t* header) {
    // Events other than parameter values and note-ons change nothing, and a null header matches
    // neither, so it is skipped with a result of false.
    if (const auto* param = core_event<clap_event_param_value_t>(header, CLAP_EVENT_PARAM_VALUE)) {
        apply_param_value(instance, *param);
    }
    return core_event<clap_event_note_t>(header, CLAP_EVENT_NOTE_ON) != nullptr;
}

// One count per port, in port order: a stereo port followed by a mono one gives "2,1".
std::string channel_list(const clap_audio_buffer_t* buffers, uint32_t count) {
    if (buffers == nullptr || count == 0) return "none";
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) text.push_back(',');
        text += std::to_string(buffers[i].channel_count);
    }
    return text;
}

template <class Sample>
Sample* const* channels_of(const clap_audio_buffer_t& buffer) {
    // Has to be `if constexpr`: the branch not taken returns a pointer of the wrong type and would
    // not compile.
    if constexpr (sizeof(Sample) == sizeof(double)) {
        return buffer.data64;
    } else {
        return buffer.data32;
    }
}

// Needs an output port 0 with a non-null channel array of type Sample; render_block() checks both
// before it picks the instantiation.
template <class Sample>
void render_with(Instance& instance, const clap_process_t& process) {
    clap_audio_buffer_t& out = process.audio_outputs[0];
    Sample* const* out_channels = channels_of<Sample>(out);
    const clap_audio_buffer_t* in =
        !instance.instrument && process.audio_inputs != nullptr && process.audio_inputs_count > 0
            ? &process.audio_inputs[0]
            : nullptr;
    // No conversion between widths takes place: an input without pointers of the output's width
    // gives in_count 0, and the effect then writes zeros.
    Sample* const* in_channels = in != nullptr ? channels_of<Sample>(*in) : nullptr;
    const uint32_t in_count = in_channels != nullptr ? in->channel_count : 0;

    const clap_input_events_t* events = process.in_events;
    const uint32_t events_total = event_count(events);
    uint32_t next = 0;
    for (uint32_t frame = 0; frame < process.frames_count; ++frame) {
        // `next` only moves forward, so the list is expected in time order; an event behind a
        // later-stamped one waits for it. With events at 0 and 3, the first is applied before
        // frame 0 and the second before frame 3, so frames 0 to 2 still use the old state.
        for (; next < events_total; ++next) {
            const clap_event_header_t* header = event_at(events, next);
            if (header != nullptr && header->time > frame) break;
            if (apply_event(instance, header)) instance.note_started = true;
        }
        // Loaded again for each frame, after its events, so a volume change counts from the very
        // frame it is stamped with.
        const double volume = instance.volume.load(std::memory_order_relaxed);
        for (uint32_t c = 0; c < out.channel_count; ++c) {
            if (out_channels[c] == nullptr) continue;
            double value = 0.0;
            if (instance.instrument) {
                // A note-off does not end the sound: the flag stays set through this block and
                // into the next.
                value = instance.note_started ? volume : 0.0;
            } else if (c < in_count && in_channels[c] != nullptr) {
                // The input sample is read before the output sample at the same place is written,
                // so input and output may share a channel's memory.
                value = in_channels[c][frame] * volume;
            }
            out_channels[c][frame] = static_cast<Sample>(value);
        }
    }
    // Events stamped past the block still count for the blocks after it.
    for (; next < events_total; ++next) {
        if (apply_event(instance, event_at(events, next))) instance.note_started = true;
    }
    // A set bit would tell the host that the channel holds one value throughout, which need not
    // hold after a change in mid-block.
    out.constant_mask = 0;
}

template <class Sample>
void silence(clap_audio_buffer_t& buffer, uint32_t frames) {
    // Null when the buffer has no samples of this width; the call then does nothing.
    Sample* const* channels = channels_of<Sample>(buffer);
    if (channels == nullptr) return;
    for (uint32_t c = 0; c < buffer.channel_count; ++c) {
        if (channels[c] != nullptr) std::fill(channels[c], channels[c] + frames, Sample(0));
    }
}

}  // namespace

std::string describe_events(const clap_input_events_t* events) {
    std::string types;
    std::string params;
    const uint32_t count = event_count(events);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = event_at(events, i);
        if (header == nullptr) continue;
        if (!types.empty()) types.push_back(',');
        types += format("%s@%u", type_name(*header), header->time);
        // A parameter value appears in both lists: id 2 set to 0.5 at frame 10 gives
        // "events=param@10 params=2:0.5".
        if (const auto* param = core_event<clap_event_param_value_t>(header, CLAP_EVENT_PARAM_VALUE)) {
            if (!params.empty()) params.push_back(',');
            params += format("%u:%g", param->param_id, param->value);
        }
    }
    return "events=" + (types.empty() ? std::string("none") : types) +
           " params=" + (params.empty() ? std::string("none") : params);
}

std::string describe_transport(const clap_event_transport_t* transport, double sample_rate) {
    if (transport == nullptr) return "transport=none";
    std::string text = "tempo=";
    text += (transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 ? format("%g", transport->tempo) : "none";
    text += " position=";
    if ((transport->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0 && sample_rate > 0.0) {
        // The song position is a fixed-point number of seconds, scaled by CLAP_SECTIME_FACTOR. 1.5
        // seconds at 48000 Hz comes out as 72000; rounding keeps a product just below a whole
        // sample from losing one.
        const double seconds = static_cast<double>(transport->song_pos_seconds) / CLAP_SECTIME_FACTOR;
        text += format("%" PRId64, static_cast<int64_t>(std::llround(seconds * sample_rate)));
    } else {
        text += "none";
    }
    return text;
}

std::string describe_channels(const clap_process_t& process) {
    return "in_channels=" + channel_list(process.audio_inputs, process.audio_inputs_count) +
           " out_channels=" + channel_list(process.audio_outputs, process.audio_outputs_count);
}

void apply_param_values(Instance& instance, const clap_input_events_t* events) {
    const uint32_t count = event_count(events);
    for (uint32_t i = 0; i < count; ++i) {
        // Uses core_event() directly instead of apply_event(), so a note-on in the list does not
        // start the instrument.
        if (const auto* param = core_event<clap_event_param_value_t>(event_at(events, i), CLAP_EVENT_PARAM_VALUE)) {
            apply_param_value(instance, *param);
        }
    }
}

void render_block(Instance& instance, const clap_process_t& process) {
    if (process.audio_outputs == nullptr || process.audio_outputs_count == 0) {
        // Nothing to write, but the events still move the state on.
        const uint32_t count = event_count(process.in_events);
        for (uint32_t i = 0; i < count; ++i) {
            if (apply_event(instance, event_at(process.in_events, i))) instance.note_started = true;
        }
        return;
    }
    clap_audio_buffer_t& out = process.audio_outputs[0];
    // The ports offer 32-bit only; a host that still sends 64-bit gets it handled.
    if (out.data32 != nullptr) {
        render_with<float>(instance, process);
    } else if (out.data64 != nullptr) {
        render_with<double>(instance, process);
    }
    for (uint32_t port = 1; port < process.audio_outputs_count; ++port) {
        // Both widths are tried because each port may use its own; the call for a width that is
        // absent returns at once.
        silence<float>(process.audio_outputs[port], process.frames_count);
        silence<double>(process.audio_outputs[port], process.frames_count);
    }
}

}  // namespace velmora::probe
