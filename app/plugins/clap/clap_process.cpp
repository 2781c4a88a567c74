// Running blocks through a CLAP plug-in: the engine's interleaved buffers
// and events in, the plug-in's channel lists and events out and back.

#include <clap/process.h>

#include <algorithm>

#include "app/plugins/clap/clap_instance.h"

namespace velmora {

void ClapInstance::take_pending_changes_as_events() {
    events_.clear();
    param_changes_->drain([&](const ParamChange& change) { events_.push(clap_param_event(change.id, change.value)); });
}

ProcessStatus ClapInstance::process_instrument(std::span<float> output, std::size_t channels,
                                               std::span<const MidiEvent> events, const BlockTransport& transport) {
    return process(nullptr, output, channels, events, transport);
}

ProcessStatus ClapInstance::process_effect(std::span<const float> input, std::span<float> output, std::size_t channels,
                                           std::span<const MidiEvent> events, const BlockTransport& transport) {
    return process(&input, output, channels, events, transport);
}

ProcessStatus ClapInstance::process(const std::span<const float>* input, std::span<float> output, std::size_t channels,
                                    std::span<const MidiEvent> events, const BlockTransport& transport) {
    if (channels == 0) return ProcessStatus::Ok;
    const auto frames = static_cast<std::uint32_t>(output.size() / channels);
    if (frames == 0) return ProcessStatus::Ok;
    if (input && input->size() < channels * frames) return ProcessStatus::InputTooSmall;
    if (life() == ClapLife::Inactive) return ProcessStatus::Inactive;
    const ClapAudioThreadScope audio_thread;

    // A block longer than the activation allows goes through in parts; each
    // part gets the events that fall in it and its own transport position.
    for (std::uint32_t first = 0; first < frames; first += max_frames_) {
        const std::uint32_t count = std::min(max_frames_, frames - first);
        BlockTransport part_transport = transport;
        part_transport.position_samples += first;
        const ProcessStatus done = process_part(input, output, channels, events, first, count, frames, part_transport);
        if (done != ProcessStatus::Ok) return done;
    }
    return ProcessStatus::Ok;
}

ProcessStatus ClapInstance::process_part(const std::span<const float>* input, std::span<float> output,
                                         std::size_t channels, std::span<const MidiEvent> events,
                                         std::uint32_t first_frame, std::uint32_t frames, std::uint32_t total_frames,
                                         const BlockTransport& transport) {
    input_ports_.prepare(frames);
    output_ports_.prepare(frames);
    if (input && input_ports_.main) {
        deinterleave_input(input->subspan(first_frame * channels), channels, frames, *input_ports_.main_buffers());
    }

    // Queued values first (time 0, in queueing order), then the part's notes.
    take_pending_changes_as_events();
    const std::uint32_t end = first_frame + frames;
    for (const MidiEvent& event : events) {
        if (event.sample_offset < first_frame) continue;  // an earlier part's
        // Events past the block's end play at its last frame, in the last part.
        if (event.sample_offset >= end && end < total_frames) continue;
        MidiEvent local = event;
        local.sample_offset = event.sample_offset - first_frame;
        events_.push(clap_midi_event(local, frames));
    }
    events_.sort_by_time();

    const clap_event_transport_t clap_transport_now = clap_transport(transport);

    if (!start_processing()) return ProcessStatus::StartRefused;
    clap_process_t process{};
    process.steady_time = -1;
    process.frames_count = frames;
    process.transport = &clap_transport_now;
    process.audio_inputs = input_ports_.described.data();
    process.audio_inputs_count = static_cast<std::uint32_t>(input_ports_.described.size());
    process.audio_outputs = output_ports_.described.data();
    process.audio_outputs_count = static_cast<std::uint32_t>(output_ports_.described.size());
    process.in_events = events_.input();
    process.out_events = discarding_clap_output_events();
    const clap_process_status status = plugin_->process ? plugin_->process(plugin_, &process) : CLAP_PROCESS_ERROR;
    if (status < CLAP_PROCESS_CONTINUE || status > CLAP_PROCESS_SLEEP) return ProcessStatus::Failed;
    // A plug-in without outputs is refused at load, so there is a main one.
    interleave_output(*output_ports_.main_buffers(), output.subspan(first_frame * channels), channels, frames);
    return ProcessStatus::Ok;
}

}  // namespace velmora
