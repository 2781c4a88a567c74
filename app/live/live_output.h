#pragma once
// The running output stream of playback: the device stream and the env its
// callback owns, released together (the stream first, so no callback can
// run into a released env).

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
    ~LiveOutput() override;
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

    // What the device really gave.
    const AudioStream& stream() const { return *stream_; }

    // The env is in place before the first block can come.
    Result<void> start(OutputCallbackEnv env);

private:
    LiveOutput() = default;
    void play(void* samples, std::size_t frames) noexcept;

    DeviceSampleFormat format_ = DeviceSampleFormat::Float32;
    OutputCallbackEnv env_;
    bool started_ = false;
    std::unique_ptr<AudioStream> stream_;
};

}  // namespace velmora
