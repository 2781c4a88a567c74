#pragma once
// Reading what an application plays on the fake device layer.

#include <cstring>
#include <memory>
#include <vector>

#include "support/fake_audio_devices.h"

namespace velmora::testing {

// The output stream the layer holds open; null when none is.
inline std::shared_ptr<FakeStream> open_output_stream(const FakeAudioDevices& devices) {
    for (const auto& stream : devices.streams) {
        if (stream->output && !stream->closed) return stream;
    }
    return nullptr;
}

// `blocks` float blocks of the layer's open output stream, channel 0 only;
// empty without one.
inline std::vector<float> pull_left_channel(const FakeAudioDevices& devices, std::size_t blocks) {
    std::vector<float> left;
    const std::shared_ptr<FakeStream> stream = open_output_stream(devices);
    if (!stream) return left;
    const std::size_t channels = stream->request.channels;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::vector<std::uint8_t> bytes = stream->pull_block();
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        for (std::size_t i = 0; i < samples.size(); i += channels) left.push_back(samples[i]);
    }
    return left;
}

}  // namespace velmora::testing
