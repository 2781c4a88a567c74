#include "app/live/live_output.h"

#include <cstdint>
#include <span>
#include <utility>

#include "app/live/output_callbacks.h"

namespace velmora {

Result<std::unique_ptr<LiveOutput>> LiveOutput::open(AudioDeviceLayer& devices, const AudioStreamRequest& request) {
    std::unique_ptr<LiveOutput> output(new LiveOutput());
    output->format_ = request.format;
    LiveOutput* self = output.get();
    Result<std::unique_ptr<AudioStream>> stream =
        devices.open_output(request, [self](void* samples, std::size_t frames) { self->play(samples, frames); });
    if (!stream) return fail(stream.error());
    output->stream_ = std::move(*stream);
    return output;
}

LiveOutput::~LiveOutput() { stream_.reset(); }

Result<void> LiveOutput::start(OutputCallbackEnv env) {
    env_ = std::move(env);
    started_ = true;
    return stream_->start();
}

void LiveOutput::play(void* samples, std::size_t frames) noexcept {
    if (!started_) return;
    const std::size_t length = frames * env_.channels;
    switch (format_) {
        case DeviceSampleFormat::Float32:
            float_output_callback(env_, std::span(static_cast<float*>(samples), length));
            return;
        case DeviceSampleFormat::Int16:
            int16_output_callback(env_, std::span(static_cast<std::int16_t*>(samples), length));
            return;
        case DeviceSampleFormat::UInt16:
            uint16_output_callback(env_, std::span(static_cast<std::uint16_t*>(samples), length));
            return;
        case DeviceSampleFormat::Unsupported: return;
    }
}

}  // namespace velmora
