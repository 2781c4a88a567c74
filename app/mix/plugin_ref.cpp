/*
 * Forwards each call to the instance the handle points at: a shared one through the free functions
 * written for shared instances, an owned one directly. An empty handle ignores parameter changes
 * and answers false or 0 channels, so the per-track stages can call it without testing it first.
 */
#include "app/mix/plugin_ref.h"

namespace velmora {

bool PluginRef::process_instrument(std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                                   const BlockTransport& transport) const {
    // Every status other than Ok becomes false, so the caller can't tell a busy instance from a
    // failed one.
    if (shared_) return process_shared_instrument(*shared_, output, channels, events, transport) == ProcessStatus::Ok;
    return owned_ && owned_->process_instrument(output, channels, events, transport) == ProcessStatus::Ok;
}

bool PluginRef::process_effect(std::span<const float> input, std::span<float> output, std::size_t channels,
                               std::span<const MidiEvent> events, const BlockTransport& transport) const {
    if (shared_) return process_shared_effect(*shared_, input, output, channels, events, transport) == ProcessStatus::Ok;
    return owned_ && owned_->process_effect(input, output, channels, events, transport) == ProcessStatus::Ok;
}

void PluginRef::set_param(std::uint32_t id, double normalized) const {
    if (shared_) {
        set_shared_plugin_param(*shared_, id, normalized);
    } else if (owned_) {
        owned_->set_param(id, normalized);
    }
}

std::size_t PluginRef::output_channels() const {
    if (shared_) return shared_plugin_channels(*shared_).second;
    return owned_ ? owned_->channel_counts().second : 0;
}

}  // namespace velmora
