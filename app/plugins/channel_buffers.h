#pragma once
// Between the engine's interleaved blocks and the one-list-per-channel
// buffers plug-ins of either format process.

#include <cstddef>
#include <span>
#include <vector>

namespace velmora {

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
