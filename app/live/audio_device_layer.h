#pragma once
// The audio device layer: the system's devices with their configurations,
// and output and input streams that call a plain function with interleaved
// blocks on the device's real-time thread. One implementation talks to the
// system (RtAudio); tests put in their own for what a JACK server cannot
// offer (16-bit devices, devices of no usable format).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/result.h"
#include "app/live/device_connection.h"
#include "app/live/output_samples.h"

namespace velmora {

// JACK shows each stream as a client of its own under these names.
inline constexpr const char* kOutputClientName = "Velmora Output";
inline constexpr const char* kInputClientName = "Velmora Input";
inline constexpr const char* kStartupClientName = "Velmora Startup";

inline constexpr const char* kUnsupportedSampleFormat = "Unsupported sample format";

struct AudioDeviceInfo {
    std::string name;
    std::uint32_t output_channels = 0;
    std::uint32_t input_channels = 0;
    std::uint32_t preferred_rate = 0;
    std::vector<std::uint32_t> rates;  // the rates the device accepts, as it lists them
    DeviceSampleFormat format = DeviceSampleFormat::Unsupported;
};

// What a stream is opened with. The rate and frame count are wishes: the
// opened stream tells what it really got.
struct AudioStreamRequest {
    std::string device_name{};  // empty: the system's default device of that direction
    std::uint32_t channels = 2;
    std::uint32_t sample_rate = 48000;
    std::uint32_t frames = 512;
    // The samples of the blocks the callback sees (Float32 or Int16).
    DeviceSampleFormat format = DeviceSampleFormat::Float32;
    std::string client_name{};  // the stream's JACK client
};

// Called on the device's real-time thread: fill (or read) `frames` frames of
// interleaved samples in the stream's format. Must not throw, block,
// allocate or log.
using OutputCallback = std::function<void(void* samples, std::size_t frames)>;
using InputCallback = std::function<void(const void* samples, std::size_t frames)>;

// An opened stream; releasing it stops and closes it on the device.
class AudioStream : public DeviceConnection {
public:
    virtual Result<void> start() = 0;
    virtual std::uint32_t channels() const = 0;
    virtual std::uint32_t sample_rate() const = 0;  // the rate the device really runs at
    virtual std::uint32_t frames() const = 0;       // frames per block, as the device gave them
    // The stream is the program's client in a shared audio graph (JACK). Such
    // a client is the program's place in the graph: it stays open while
    // nothing plays, so the connections made to it last, and the graph, not
    // the program, chooses its block length.
    virtual bool graph_client() const { return false; }
    // Why the device ended the stream on its own (a JACK server that went
    // away, a device that left); nothing while the stream serves. Any thread
    // may learn it first; this is asked on the UI thread.
    virtual std::optional<std::string> lost() const { return std::nullopt; }
};

// Used from the UI thread only; the streams call back on their own threads.
class AudioDeviceLayer {
public:
    virtual ~AudioDeviceLayer() = default;

    // Devices with at least one channel of that direction, in the system's
    // order. Fails with the system's text when the devices cannot be listed.
    virtual Result<std::vector<AudioDeviceInfo>> output_devices() = 0;
    virtual Result<std::vector<AudioDeviceInfo>> input_devices() = 0;
    // Fails when there is none.
    virtual Result<AudioDeviceInfo> default_output_device() = 0;
    virtual Result<AudioDeviceInfo> default_input_device() = 0;

    // Opens, without starting, a stream on the device named in the request.
    // Fails with the system's text, or with kUnsupportedSampleFormat for a
    // format other than Float32 and Int16.
    virtual Result<std::unique_ptr<AudioStream>> open_output(const AudioStreamRequest& request,
                                                             OutputCallback callback) = 0;
    virtual Result<std::unique_ptr<AudioStream>> open_input(const AudioStreamRequest& request,
                                                            InputCallback callback) = 0;
};

}  // namespace velmora
