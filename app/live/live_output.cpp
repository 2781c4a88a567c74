/*
 * Runs a device stream whose callback plays the engine only while it has been lent an env. The
 * device thread enters through play, which counts itself in, looks at the open flag and either
 * renders or writes silence. The controlling thread lends the env with start and takes it back
 * with park, which closes the flag and waits for the count to reach zero. A hold object ties
 * parking to the end of a play.
 */
#include "app/live/live_output.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <thread>
#include <utility>

#include "app/live/output_callbacks.h"

namespace velmora {

namespace {

constexpr auto kBlockWaitLimit = std::chrono::milliseconds(1000);
constexpr auto kBlockPoll = std::chrono::milliseconds(1);

// Keeps a reference to the caller's pointer, not the output itself, so that pointer must outlive
// the hold. An output already released by then is left alone.
class PlayingHold final : public DeviceConnection {
public:
    explicit PlayingHold(std::unique_ptr<LiveOutput>& holder) : holder_(holder) {}
    ~PlayingHold() override {
        if (!holder_) return;
        // The result is kept because a failed park forces the output to be closed even when its
        // stream is a graph client.
        const bool parked = holder_->park();
        if (!parked || !holder_->stream().graph_client()) holder_.reset();
    }
    PlayingHold(const PlayingHold&) = delete;
    PlayingHold& operator=(const PlayingHold&) = delete;

private:
    std::unique_ptr<LiveOutput>& holder_;
};

template <class Sample>
void fill(void* samples, std::size_t length, Sample value) {
    std::fill_n(static_cast<Sample*>(samples), length, value);
}

}  // namespace

Result<std::unique_ptr<LiveOutput>> LiveOutput::open(AudioDeviceLayer& devices, const AudioStreamRequest& request) {
    std::unique_ptr<LiveOutput> output(new LiveOutput());
    output->format_ = request.format;
    output->request_ = request;
    // The callback captures the object's heap address, which stays the same when the owning
    // pointer is moved out to the caller.
    LiveOutput* self = output.get();
    Result<std::unique_ptr<AudioStream>> stream =
        devices.open_output(request, [self](void* samples, std::size_t frames) { self->play(samples, frames); });
    if (!stream) return fail(stream.error());
    output->stream_ = std::move(*stream);
    output->channels_ = output->stream_->channels();
    return output;
}

// Members would be destroyed in reverse order anyway, which puts the stream first; the explicit
// reset keeps that true if the members are ever reordered.
LiveOutput::~LiveOutput() { stream_.reset(); }

Result<void> LiveOutput::start(OutputCallbackEnv env) {
    // The env is written before the flag is set. The other way round, a block could read an env
    // that is still being assigned.
    env_ = std::move(env);
    env_open_.store(true);
    // Later starts only swap the env and reopen the flag, because the device stream has kept
    // running in silence since the first one.
    if (started_) return {};
    started_ = true;
    return stream_->start();
}

bool LiveOutput::park() {
    // Sequentially consistent on both sides: a block that counts itself in
    // after the wait saw none left also sees the env closed.
    env_open_.store(false);
    const auto start = std::chrono::steady_clock::now();
    // Polls every 1 ms and gives up after more than 1000 ms. On giving up, env_ is left untouched
    // because a block may still be reading it.
    while (blocks_in_env_.load() != 0) {
        if (std::chrono::steady_clock::now() - start > kBlockWaitLimit) {
            reusable_ = false;
            return false;
        }
        std::this_thread::sleep_for(kBlockPoll);
    }
    // Released here, on the UI thread, never by the callback.
    env_ = OutputCallbackEnv{};
    return true;
}

// Uses the stream's own channel count, since env_ may be empty or changing while the flag is
// closed. For 256 frames of 2 channels it fills 512 samples. An unsupported format leaves the
// buffer as it came.
void LiveOutput::play_silence(void* samples, std::size_t frames) noexcept {
    const std::size_t length = frames * channels_;
    switch (format_) {
        case DeviceSampleFormat::Float32: return fill(samples, length, kFloatSilence);
        case DeviceSampleFormat::Int16: return fill(samples, length, kInt16Silence);
        case DeviceSampleFormat::UInt16: return fill(samples, length, kUInt16Silence);
        case DeviceSampleFormat::Unsupported: return;
    }
}

void LiveOutput::play(void* samples, std::size_t frames) noexcept {
    // Counting in has to come before the look at the flag. Reversed, a block could see the flag
    // open, then park could find a count of zero and release the env under it.
    blocks_in_env_.fetch_add(1);
    if (!env_open_.load()) {
        blocks_in_env_.fetch_sub(1);
        return play_silence(samples, frames);
    }
    const std::size_t length = frames * env_.channels;
    switch (format_) {
        case DeviceSampleFormat::Float32:
            float_output_callback(env_, std::span(static_cast<float*>(samples), length));
            break;
        case DeviceSampleFormat::Int16:
            int16_output_callback(env_, std::span(static_cast<std::int16_t*>(samples), length));
            break;
        case DeviceSampleFormat::UInt16:
            uint16_output_callback(env_, std::span(static_cast<std::uint16_t*>(samples), length));
            break;
        case DeviceSampleFormat::Unsupported: break;
    }
    blocks_in_env_.fetch_sub(1);
}

std::unique_ptr<DeviceConnection> play_on(std::unique_ptr<LiveOutput>& holder) {
    return std::make_unique<PlayingHold>(holder);
}

bool serves_request(const LiveOutput& output, const AudioStreamRequest& request) {
    const AudioStreamRequest& opened = output.request();
    return opened.device_name == request.device_name && opened.channels == request.channels &&
           opened.format == request.format && opened.client_name == request.client_name;
}

}  // namespace velmora
