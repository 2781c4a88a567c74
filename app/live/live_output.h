#pragma once
// The output stream of playback: the device stream and the env its callback
// owns. The callback uses the env only between `start` and `park`; parked,
// it plays silence and touches nothing of the engine, so a parked stream can
// stay open (a JACK client keeps its place and connections in the graph) and
// play again as soon as the next start hands it a new env.

#include <atomic>
#include <cstddef>
#include <memory>

#include "app/core/result.h"
#include "app/live/audio_device_layer.h"
#include "app/live/output_callback_env.h"

namespace velmora {

class LiveOutput : public DeviceConnection {
public:
    // Opens, without starting, a stream for the request; its blocks go to the
    // output callback of the request's format once `start` gave it its env.
    static Result<std::unique_ptr<LiveOutput>> open(AudioDeviceLayer& devices, const AudioStreamRequest& request);
    // The device stream goes first, so no callback can run into a released env.
    ~LiveOutput() override;
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

    // What the device really gave.
    const AudioStream& stream() const { return *stream_; }
    // What the stream was opened with.
    const AudioStreamRequest& request() const { return request_; }

    // The env is in place before the callback may use it; the device stream
    // starts with the first call. Only while parked.
    Result<void> start(OutputCallbackEnv env);
    // Takes the env away from the callback and releases it here, once no
    // block uses it any more. False when a block did not leave within the
    // wait: the env then stays with the callback and the output must not be
    // started again.
    bool park();
    // Parked since the last start (and never stuck in a block).
    bool reusable() const { return reusable_; }

private:
    LiveOutput() = default;
    void play(void* samples, std::size_t frames) noexcept;
    void play_silence(void* samples, std::size_t frames) noexcept;

    DeviceSampleFormat format_ = DeviceSampleFormat::Float32;
    std::size_t channels_ = 0;  // the stream's, for silence without the env
    AudioStreamRequest request_;
    OutputCallbackEnv env_;
    // The callback may use env_ while this is set; blocks_in_env_ counts the
    // callbacks between their look at it and their end.
    std::atomic<bool> env_open_{false};
    std::atomic<int> blocks_in_env_{0};
    bool started_ = false;
    bool reusable_ = true;
    std::unique_ptr<AudioStream> stream_;
};

// The hold a play has on the output: releasing it parks the output and, for
// a stream that is not a graph client (or one a block got stuck in), closes
// it by releasing the holder's output.
std::unique_ptr<DeviceConnection> play_on(std::unique_ptr<LiveOutput>& holder);

// The same device, as far as an open stream can tell: a stream kept from an
// earlier play serves a new one only then.
bool serves_request(const LiveOutput& output, const AudioStreamRequest& request);

}  // namespace velmora
