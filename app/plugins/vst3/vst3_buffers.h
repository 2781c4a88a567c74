#pragma once
// Between the engine's interleaved buffers and note events and what a VST3
// processor takes: channel buffers and note event records.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "app/plugins/midi_event.h"
#include "app/plugins/vst3/abi.h"

namespace velmora {

// The VST3 record of a note event; none for a control change.
std::optional<vst3::Event> to_vst3_event(const MidiEvent& event);

// Channel buffers of one bus, sized for a block and reused from block to block.
struct ChannelBuffers {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;

    // `count` channels of `frames` samples each, all 0.
    void prepare(std::size_t count, std::size_t frames);
};

// Fills the plug-in's input channels from an interleaved block of `channels`
// channels: a mono plug-in gets the average of the first two.
void deinterleave_input(std::span<const float> input, std::size_t channels, std::size_t frames,
                        ChannelBuffers& plugin_input);

// Writes the plug-in's output channels into an interleaved block: a stereo
// plug-in into one channel gives the average; a mono one feeds every channel;
// channels the plug-in lacks get 0.
void interleave_output(const ChannelBuffers& plugin_output, std::span<float> output, std::size_t channels,
                       std::size_t frames);

}  // namespace velmora
