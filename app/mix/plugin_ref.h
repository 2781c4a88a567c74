#pragma once
// A non-owning handle on one plug-in instance for the per-track stages,
// whether live playback shares the instance or a render owns it, so each
// stage is written once for both. A shared instance keeps the audio thread's
// rule: processing only tries its lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "app/plugins/plugin_instance.h"

namespace velmora {

class PluginRef {
public:
    PluginRef() = default;
    PluginRef(const SharedPluginInstance& shared) : shared_(&shared) {}
    PluginRef(PluginInstance& owned) : owned_(&owned) {}

    explicit operator bool() const { return shared_ != nullptr || owned_ != nullptr; }

    // Whether the plug-in processed the block: a busy shared instance, or an
    // error of the plug-in, leaves it out of this block.
    bool process_instrument(std::span<float> output, std::size_t channels, std::span<const MidiEvent> events,
                            const BlockTransport& transport) const;
    bool process_effect(std::span<const float> input, std::span<float> output, std::size_t channels,
                        std::span<const MidiEvent> events, const BlockTransport& transport) const;
    void set_param(std::uint32_t id, double normalized) const;
    std::size_t output_channels() const;

private:
    const SharedPluginInstance* shared_ = nullptr;
    PluginInstance* owned_ = nullptr;
};

// An empty handle for an empty slot.
inline PluginRef plugin_ref(const std::optional<SharedPluginInstance>& slot) {
    return slot ? PluginRef(*slot) : PluginRef();
}
inline PluginRef plugin_ref(const std::unique_ptr<PluginInstance>& owned) {
    return owned ? PluginRef(*owned) : PluginRef();
}

}  // namespace velmora
