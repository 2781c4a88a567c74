/*
 * Plays the instrument into a zeroed scratch buffer and, only on success, adds that to the track
 * and copies it at full width for the sidechain.
 */
#include "app/mix/instrument_stage.h"

#include <algorithm>

#include "app/mix/track_runtime.h"

namespace velmora {

bool play_instrument_plugin(const PluginRef& instrument, std::span<const MidiEvent> events, std::size_t frames,
                            std::size_t channels, const BlockTransport& transport, std::vector<float>& plugin_buffer,
                            std::span<float> track_buffer, InstrumentOutput& output) {
    // Six outputs on a stereo track give d = 6: the mix takes channels 0 and 1, the copy keeps all
    // six.
    const std::size_t d =
        std::clamp<std::size_t>(std::max(instrument.output_channels(), channels), 1, kMaxInstrumentChannels);
    plugin_buffer.resize(frames * d);
    std::fill(plugin_buffer.begin(), plugin_buffer.end(), 0.0f);
    if (!instrument.process_instrument(plugin_buffer, d, events, transport)) return false;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t s = d == 1 ? 0 : std::min(c, d - 1);
            const std::size_t at = f * channels + c;
            if (at < track_buffer.size()) track_buffer[at] += plugin_buffer[f * d + s];
        }
    }
    // The vector only grows, so samples past frames * d can be left from a larger block.
    if (output.samples.size() < frames * d) output.samples.resize(frames * d);
    std::copy_n(plugin_buffer.begin(), frames * d, output.samples.begin());
    output.channels = d;
    output.active = 1;
    return true;
}

}  // namespace velmora
