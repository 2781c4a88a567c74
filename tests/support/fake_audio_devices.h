#pragma once
// A device layer for what a JACK server cannot offer: devices that take
// signed 16-bit samples and devices of no usable format. A started stream's
// blocks come only when the test asks for them, on the test's own thread;
// everything else (JACK's float devices, real threads, real timing) is for
// tests against the JACK server.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "app/live/audio_device_layer.h"

namespace velmora::testing {

// One stream opened on the fake layer, as the test sees it. It lives on
// after the application released the stream, marked closed.
struct FakeStream {
    AudioStreamRequest request;  // as the opener asked, with the device's name filled in
    bool output = true;
    std::atomic<bool> started{false};
    std::atomic<bool> closed{false};

    // Runs the output callback for one block of request.frames frames and
    // returns its bytes (request.format samples, interleaved). Nothing (no
    // call) unless the stream is started and not closed. Like a device, a
    // release of the stream waits for a running block.
    std::vector<std::uint8_t> pull_block();
    // Hands one block of interleaved input samples to the input callback,
    // under the same condition; false when it was not called.
    bool push_block(std::span<const std::uint8_t> samples);
    // The device ends the stream on its own, as a JACK server that goes away
    // does: no block runs any more, and the stream tells why it was lost.
    void lose(std::string reason);
    std::atomic<bool> was_lost{false};
    std::string lost_reason;  // written before was_lost is raised

    // Held while a block runs and while the stream is released.
    std::mutex running;
    OutputCallback output_callback;
    InputCallback input_callback;
};

class FakeAudioDevices final : public AudioDeviceLayer {
public:
    // Listed in order for each direction they have channels of; the first
    // of a direction is its default.
    std::vector<AudioDeviceInfo> devices;
    // Every stream opened, in order.
    std::vector<std::shared_ptr<FakeStream>> streams;
    // The streams are clients of a shared graph, as JACK's are.
    bool graph_clients = false;

    Result<std::vector<AudioDeviceInfo>> output_devices() override;
    Result<std::vector<AudioDeviceInfo>> input_devices() override;
    Result<AudioDeviceInfo> default_output_device() override;
    Result<AudioDeviceInfo> default_input_device() override;
    Result<std::unique_ptr<AudioStream>> open_output(const AudioStreamRequest& request,
                                                     OutputCallback callback) override;
    Result<std::unique_ptr<AudioStream>> open_input(const AudioStreamRequest& request,
                                                    InputCallback callback) override;

private:
    Result<std::unique_ptr<AudioStream>> open(const AudioStreamRequest& request, bool output,
                                              OutputCallback output_callback, InputCallback input_callback);
};

// A device of the given format with `channels` channels both ways.
AudioDeviceInfo fake_device(std::string name, DeviceSampleFormat format, std::uint32_t channels = 2,
                            std::uint32_t rate = 48000);

}  // namespace velmora::testing
