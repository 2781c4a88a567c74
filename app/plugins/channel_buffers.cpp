/*
 * Converts audio between interleaved blocks and separate channel buffers. For each block the
 * buffers are prepared, input is spread into them, and output is gathered back. Both directions
 * have a short stereo path and a general loop for other layouts. The spans must hold frames times
 * channels samples, and each buffer at least frames.
 */
#include "app/plugins/channel_buffers.h"

#include <algorithm>

namespace velmora {

void ChannelBuffers::prepare(std::size_t count, std::size_t frames) {
    if (channels.size() != count) {
        channels.resize(count);
        pointers.resize(count);
    }
    for (std::size_t c = 0; c < count; ++c) {
        channels[c].resize(frames);
        std::fill(channels[c].begin(), channels[c].end(), 0.0f);
        // Taken again on each call, since a resize may move the samples. With the same channel
        // count and no more frames than before, nothing is allocated.
        pointers[c] = channels[c].data();
    }
}

void deinterleave_input(std::span<const float> input, std::size_t channels, std::size_t frames,
                        ChannelBuffers& plugin_input) {
    const std::size_t count = plugin_input.channels.size();
    if (count == 2 && channels == 2) {
        float* left = plugin_input.channels[0].data();
        float* right = plugin_input.channels[1].data();
        const float* in = input.data();
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = in[2 * i];
            right[i] = in[2 * i + 1];
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const float left = input[i * channels];
        // A one-channel block supplies both sides, so the mono average below gives back the same
        // sample. With two, 0.4 and 0.2 give 0.3.
        const float right = channels > 1 ? input[i * channels + 1] : left;
        if (count == 1) {
            plugin_input.channels[0][i] = (left + right) * 0.5f;
        } else if (count >= 2) {
            // Plug-in channels past the second are not written here and keep the zeros from
            // prepare.
            plugin_input.channels[0][i] = left;
            plugin_input.channels[1][i] = right;
        }
    }
}

void interleave_output(const ChannelBuffers& plugin_output, std::span<float> output, std::size_t channels,
                       std::size_t frames) {
    const std::size_t count = plugin_output.channels.size();
    if (count == 2 && channels == 2) {
        const float* left = plugin_output.channels[0].data();
        const float* right = plugin_output.channels[1].data();
        float* out = output.data();
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        // Only the first two plug-in channels are mixed: 0.6 and 0.2 give 0.4.
        if (channels == 1 && count > 1) {
            output[i] = (plugin_output.channels[0][i] + plugin_output.channels[1][i]) * 0.5f;
            continue;
        }
        for (std::size_t c = 0; c < channels; ++c) {
            float value = 0.0f;
            if (count == 1) {
                value = plugin_output.channels[0][i];
            } else if (c < count) {
                // A stereo plug-in in a four-channel block fills channels 0 and 1, while 2 and 3
                // keep the 0 set above.
                value = plugin_output.channels[c][i];
            }
            output[i * channels + c] = value;
        }
    }
}

}  // namespace velmora
