#pragma once
// A track's plug-in instrument in one block: it plays the block into its own
// buffer, which is mixed into the track and kept whole as the instrument's
// output for the sidechain detector.

#include <cstdint>
#include <span>
#include <vector>

#include "app/mix/plugin_ref.h"
#include "app/plugins/midi_event.h"

namespace velmora {

// The instrument's whole output of a block, as the sidechain detector reads it.
struct InstrumentOutput {
    std::vector<float>& samples;  // interleaved, `channels` wide
    std::size_t& channels;
    std::uint8_t& active;         // set when the instrument played the block
};

// Plays `events` through the instrument at d = clamp(max(its outputs,
// `channels`), 1, 16) channels into `plugin_buffer` and adds it into the
// interleaved `track_buffer` (a mono instrument feeds every channel; extra
// instrument channels are not heard), then copies it into `output`. Returns
// whether it played; a busy or failing instrument adds nothing and leaves
// `output` as it was.
bool play_instrument_plugin(const PluginRef& instrument, std::span<const MidiEvent> events, std::size_t frames,
                            std::size_t channels, const BlockTransport& transport, std::vector<float>& plugin_buffer,
                            std::span<float> track_buffer, InstrumentOutput& output);

}  // namespace velmora
