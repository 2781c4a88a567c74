/*
 * Opens streams on a list of made-up devices and runs their callbacks only when a test asks for a
 * block. An open picks a device, fills a shared FakeStream and gives the application a
 * FakeAudioStream handle to it, while the layer keeps its own reference for the test. Blocks run
 * between start and release or loss, whichever comes first. Running a block, losing the stream and
 * releasing it all take the same mutex, so none of them overlaps another.
 */
#include "support/fake_audio_devices.h"

#include <utility>

namespace velmora::testing {

namespace {

class FakeAudioStream final : public AudioStream {
public:
    FakeAudioStream(std::shared_ptr<FakeStream> stream, bool graph_client)
        : stream_(std::move(stream)), graph_client_(graph_client) {}
    // Like a device: no callback runs once the stream is released, and the
    // callback (with all it holds) goes with it.
    ~FakeAudioStream() override {
        // Waits for a block in progress. The mutex isn't recursive, so a callback must not release
        // its own stream.
        std::lock_guard block(stream_->running);
        stream_->closed = true;
        stream_->output_callback = {};
        stream_->input_callback = {};
    }

    Result<void> start() override {
        stream_->started = true;
        return {};
    }
    std::uint32_t channels() const override { return stream_->request.channels; }
    std::uint32_t sample_rate() const override { return stream_->request.sample_rate; }
    std::uint32_t frames() const override { return stream_->request.frames; }
    bool graph_client() const override { return graph_client_; }
    std::optional<std::string> lost() const override {
        // Read without the mutex: the acquire load pairs with the release store in lose(), so a
        // raised flag guarantees the complete reason is visible.
        if (!stream_->was_lost.load(std::memory_order_acquire)) return std::nullopt;
        return stream_->lost_reason;
    }

private:
    std::shared_ptr<FakeStream> stream_;
    bool graph_client_ = false;
};

// Callers hold the mutex, so the answer stays true for closing and loss until their block is over.
bool runs(const FakeStream& stream) { return stream.started && !stream.closed && !stream.was_lost; }

std::size_t block_bytes(const AudioStreamRequest& request) {
    // Widened first so the product isn't computed in 32 bits. 256 frames of 2 channels at 2 bytes
    // a sample give 1024.
    return std::size_t{request.frames} * request.channels * sample_bytes(request.format);
}

Result<std::vector<AudioDeviceInfo>> devices_with(const std::vector<AudioDeviceInfo>& devices, bool output) {
    std::vector<AudioDeviceInfo> found;
    for (const AudioDeviceInfo& device : devices) {
        if ((output ? device.output_channels : device.input_channels) > 0) found.push_back(device);
    }
    return found;
}

Result<AudioDeviceInfo> first_of(Result<std::vector<AudioDeviceInfo>> devices, const char* none) {
    // Dereferenced unchecked, so the list must be a success, as the ones from devices_with are.
    if (devices->empty()) return fail(none);
    return devices->front();
}

}  // namespace

std::vector<std::uint8_t> FakeStream::pull_block() {
    std::lock_guard block(running);
    if (!runs(*this) || !output_callback) return {};
    // Zero-filled, so samples the callback leaves unwritten read as zero.
    std::vector<std::uint8_t> bytes(block_bytes(request));
    output_callback(bytes.data(), request.frames);
    return bytes;
}

bool FakeStream::push_block(std::span<const std::uint8_t> samples) {
    std::lock_guard block(running);
    if (!runs(*this) || !input_callback) return false;
    const std::size_t frame_bytes = std::size_t{request.channels} * sample_bytes(request.format);
    // Whole frames only: 1026 bytes at 4 bytes a frame count as 256 frames. A request with no
    // channels gives a count of 0 instead of a division by zero.
    input_callback(samples.data(), frame_bytes == 0 ? 0 : samples.size() / frame_bytes);
    return true;
}

void FakeStream::lose(std::string reason) {
    std::lock_guard block(running);
    lost_reason = std::move(reason);
    was_lost.store(true, std::memory_order_release);
}

Result<std::vector<AudioDeviceInfo>> FakeAudioDevices::output_devices() { return devices_with(devices, true); }
Result<std::vector<AudioDeviceInfo>> FakeAudioDevices::input_devices() { return devices_with(devices, false); }

Result<AudioDeviceInfo> FakeAudioDevices::default_output_device() {
    return first_of(output_devices(), "No output device");
}

Result<AudioDeviceInfo> FakeAudioDevices::default_input_device() {
    return first_of(input_devices(), "No input device");
}

Result<std::unique_ptr<AudioStream>> FakeAudioDevices::open_output(const AudioStreamRequest& request,
                                                                   OutputCallback callback) {
    // With no input callback, push_block on this stream returns false.
    return open(request, true, std::move(callback), {});
}

Result<std::unique_ptr<AudioStream>> FakeAudioDevices::open_input(const AudioStreamRequest& request,
                                                                  InputCallback callback) {
    return open(request, false, {}, std::move(callback));
}

Result<std::unique_ptr<AudioStream>> FakeAudioDevices::open(const AudioStreamRequest& request, bool output,
                                                            OutputCallback output_callback,
                                                            InputCallback input_callback) {
    // Checked before the device, so a bad format is reported even when the device is missing too.
    if (request.format != DeviceSampleFormat::Float32 && request.format != DeviceSampleFormat::Int16) {
        return fail(kUnsupportedSampleFormat);
    }
    Result<AudioDeviceInfo> device = output ? default_output_device() : default_input_device();
    if (!request.device_name.empty()) {
        // Stands unless a device of this direction matches; with duplicate names the first one
        // wins.
        device = fail("No audio device named \"" + request.device_name + "\"");
        const Result<std::vector<AudioDeviceInfo>> listed_devices = devices_with(devices, output);
        for (const AudioDeviceInfo& listed : *listed_devices) {
            if (listed.name == request.device_name) {
                device = listed;
                break;
            }
        }
    }
    if (!device) return fail(device.error());
    auto stream = std::make_shared<FakeStream>();
    stream->request = request;
    stream->request.device_name = device->name;
    stream->output = output;
    stream->output_callback = std::move(output_callback);
    stream->input_callback = std::move(input_callback);
    // Copied into the list before the handle takes the pointer by move below.
    streams.push_back(stream);
    return std::unique_ptr<AudioStream>(std::make_unique<FakeAudioStream>(std::move(stream), graph_clients));
}

AudioDeviceInfo fake_device(std::string name, DeviceSampleFormat format, std::uint32_t channels,
                            std::uint32_t rate) {
    AudioDeviceInfo device;
    device.name = std::move(name);
    // With 0 channels the device is listed in neither direction.
    device.output_channels = channels;
    device.input_channels = channels;
    device.preferred_rate = rate;
    device.rates = {rate};
    device.format = format;
    return device;
}

}  // namespace velmora::testing
