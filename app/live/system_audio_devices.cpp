#include "app/live/system_audio_devices.h"

#include <RtAudio.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "app/core/timed_cache.h"
#include "app/live/audio_device_errors.h"

namespace velmora {

namespace {

// RtAudio reports some failures of an open or a start through the stream's
// error callback instead of an exception. While such a call runs on a thread,
// the callback hands that thread the text; on every other thread (the audio
// thread above all) it only queues the text.
thread_local std::string* t_reported_error = nullptr;

void on_rtaudio_error(RtAudioError::Type, const std::string& text) {
    if (t_reported_error != nullptr) {
        *t_reported_error = text;
        return;
    }
    queue_audio_device_error(text);
}

struct ReportedError {
    std::string text;
    ReportedError() { t_reported_error = &text; }
    ~ReportedError() { t_reported_error = nullptr; }
    ReportedError(const ReportedError&) = delete;
    ReportedError& operator=(const ReportedError&) = delete;
    Failure failure(const char* fallback) const { return fail(text.empty() ? fallback : text); }
};

enum class Direction { Output, Input };

std::uint32_t channels_of(const AudioDeviceInfo& device, Direction direction) {
    return direction == Direction::Output ? device.output_channels : device.input_channels;
}

RtAudio::Api rtaudio_api(AudioHostApi api) {
    switch (api) {
        case AudioHostApi::Jack: return RtAudio::UNIX_JACK;
        case AudioHostApi::Pulse: return RtAudio::LINUX_PULSE;
        case AudioHostApi::Alsa: return RtAudio::LINUX_ALSA;
    }
    return RtAudio::UNSPECIFIED;
}

// Without an API, RtAudio takes the first of JACK, PulseAudio and ALSA that
// shows at least one device.
Result<std::unique_ptr<RtAudio>> open_host(const std::optional<AudioHostApi>& api) {
    try {
        auto host = std::make_unique<RtAudio>(api ? rtaudio_api(*api) : RtAudio::UNSPECIFIED);
        // Probing warnings would go to standard error; failures still count.
        host->showWarnings(false);
        return host;
    } catch (const RtAudioError& error) {
        return fail(error.getMessage());
    }
}

DeviceSampleFormat preferred_format(RtAudioFormat native) {
    if (native & RTAUDIO_FLOAT32) return DeviceSampleFormat::Float32;
    if (native & RTAUDIO_SINT16) return DeviceSampleFormat::Int16;
    return DeviceSampleFormat::Unsupported;
}

struct ListedDevice {
    unsigned int id = 0;
    AudioDeviceInfo info;
    bool default_output = false;
    bool default_input = false;
};

// Every device whose description can be read, in the host's order.
Result<std::vector<ListedDevice>> list_devices(RtAudio& host) {
    unsigned int count = 0;
    try {
        count = host.getDeviceCount();
    } catch (const RtAudioError& error) {
        return fail(error.getMessage());
    }
    std::vector<ListedDevice> devices;
    for (unsigned int id = 0; id < count; ++id) {
        RtAudio::DeviceInfo probed;
        try {
            probed = host.getDeviceInfo(id);
        } catch (const RtAudioError&) {
            continue;
        }
        if (!probed.probed) continue;
        ListedDevice& device = devices.emplace_back();
        device.id = id;
        device.info.name = probed.name;
        device.info.output_channels = probed.outputChannels;
        device.info.input_channels = probed.inputChannels;
        device.info.preferred_rate = probed.preferredSampleRate;
        device.info.rates.assign(probed.sampleRates.begin(), probed.sampleRates.end());
        device.info.format = preferred_format(probed.nativeFormats);
        device.default_output = probed.isDefaultOutput;
        device.default_input = probed.isDefaultInput;
    }
    return devices;
}

// The device the host marks as its default for the direction, else its
// first device with channels of that direction.
const ListedDevice* default_device(const std::vector<ListedDevice>& devices, Direction direction) {
    const ListedDevice* first = nullptr;
    for (const ListedDevice& device : devices) {
        if (channels_of(device.info, direction) == 0) continue;
        const bool marked = direction == Direction::Output ? device.default_output : device.default_input;
        if (marked) return &device;
        if (first == nullptr) first = &device;
    }
    return first;
}

const ListedDevice* device_named(const std::vector<ListedDevice>& devices, const std::string& name,
                                 Direction direction) {
    if (name.empty()) return default_device(devices, direction);
    for (const ListedDevice& device : devices) {
        if (device.info.name == name && channels_of(device.info, direction) > 0) return &device;
    }
    return nullptr;
}

// A JACK server that stopped calling a running client for this long has
// gone away (or shut the client out): the client is lost.
constexpr auto kServerGone = std::chrono::milliseconds(1000);
// A JACK client released after its blocks stopped for this long is not
// stopped or closed (see ~SystemAudioStream).
constexpr auto kServerSilent = std::chrono::milliseconds(200);

const char* no_device_text(Direction direction) {
    return direction == Direction::Output ? "No output device" : "No input device";
}

// What RtAudio calls on the device's thread. Kept apart from the stream so
// that it can outlive a stream that had to be abandoned.
struct BlockTarget {
    OutputCallback output;
    InputCallback input;
    std::size_t frame_bytes = 0;
    // When the last block came, in steady-clock ticks.
    std::atomic<std::chrono::steady_clock::rep> last_block{0};
    // Set: the stream's owner is gone; blocks are silence.
    std::atomic<bool> abandoned{false};

    void note_block() {
        last_block.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    }
    std::chrono::steady_clock::duration since_last_block() const {
        const auto last = std::chrono::steady_clock::duration(last_block.load(std::memory_order_relaxed));
        return std::chrono::steady_clock::now().time_since_epoch() - last;
    }
};

// Streams left to RtAudio's own closing thread, which may still use them:
// kept reachable for the rest of the run, never released.
struct AbandonedStream {
    std::unique_ptr<RtAudio> host;
    std::unique_ptr<BlockTarget> target;
};

void keep_abandoned(AbandonedStream stream) {
    static std::mutex lock;
    static auto* kept = new std::vector<AbandonedStream>();
    const std::lock_guard hold(lock);
    kept->push_back(std::move(stream));
}

class SystemAudioStream final : public AudioStream {
public:
    SystemAudioStream(std::unique_ptr<RtAudio> host, const AudioStreamRequest& request, OutputCallback output,
                      InputCallback input)
        : host_(std::move(host)),
          target_(std::make_unique<BlockTarget>()),
          channels_(request.channels),
          client_name_(request.client_name) {
        target_->output = std::move(output);
        target_->input = std::move(input);
        target_->frame_bytes = request.channels * sample_bytes(request.format);
    }

    ~SystemAudioStream() override {
        // When a JACK server goes away, RtAudio closes the client on a thread
        // of its own, and under JACK 2 that close can wait in libjack for
        // good; a stop or close of ours would then wait with it, or race it.
        // Such a client is left to that thread: its memory is kept for the
        // rest of the run, and any block that still comes plays silence.
        if (server_silent_for(kServerSilent)) {
            target_->abandoned.store(true, std::memory_order_relaxed);
            keep_abandoned({std::move(host_), std::move(target_)});
            return;
        }
        try {
            if (host_->isStreamRunning()) host_->stopStream();
            if (host_->isStreamOpen()) host_->closeStream();
        } catch (const RtAudioError& error) {
            queue_audio_device_error(error.getMessage());
        }
    }

    Result<void> open(unsigned int device_id, const AudioStreamRequest& request) {
        RtAudio::StreamParameters parameters;
        parameters.deviceId = device_id;
        parameters.nChannels = request.channels;
        RtAudio::StreamOptions options;
        options.streamName = request.client_name;
        const RtAudioFormat format = request.format == DeviceSampleFormat::Int16 ? RTAUDIO_SINT16 : RTAUDIO_FLOAT32;
        unsigned int frames = request.frames;
        ReportedError reported;
        try {
            host_->openStream(target_->output ? &parameters : nullptr, target_->input ? &parameters : nullptr,
                              format, request.sample_rate, &frames, &SystemAudioStream::on_block, target_.get(),
                              &options, &on_rtaudio_error);
            if (!host_->isStreamOpen()) return reported.failure("The audio stream could not be opened");
            frames_ = frames;
            sample_rate_ = host_->getStreamSampleRate();
            graph_client_ = host_->getCurrentApi() == RtAudio::UNIX_JACK;
        } catch (const RtAudioError& error) {
            return fail(error.getMessage());
        }
        return {};
    }

    Result<void> start() override {
        target_->note_block();
        ReportedError reported;
        try {
            host_->startStream();
        } catch (const RtAudioError& error) {
            return fail(error.getMessage());
        }
        if (!host_->isStreamRunning()) return reported.failure("The audio stream could not be started");
        started_ = true;
        return {};
    }

    std::uint32_t channels() const override { return channels_; }
    std::uint32_t sample_rate() const override { return sample_rate_; }
    std::uint32_t frames() const override { return frames_; }
    bool graph_client() const override { return graph_client_; }

    // RtAudio reports no JACK shutdown: it prints a line and closes the
    // client on a thread of its own, which may never finish. A running
    // client the server no longer calls is the sign, or a closed stream.
    std::optional<std::string> lost() const override {
        if (!host_->isStreamOpen()) return "the audio system closed \"" + client_name_ + "\"";
        if (server_silent_for(kServerGone)) return "the JACK server stopped serving \"" + client_name_ + "\"";
        return std::nullopt;
    }

private:
    bool server_silent_for(std::chrono::steady_clock::duration quiet) const {
        return graph_client_ && started_ && host_->isStreamOpen() && target_->since_last_block() >= quiet;
    }

    // The device's thread. Nothing may leave here as an exception: a failing
    // block is silence and a queued text.
    static int on_block(void* output, void* input, unsigned int frames, double, RtAudioStreamStatus,
                        void* user) noexcept {
        auto* target = static_cast<BlockTarget*>(user);
        target->note_block();
        try {
            if (target->abandoned.load(std::memory_order_relaxed)) {
                if (output != nullptr) std::memset(output, 0, frames * target->frame_bytes);
                return 0;
            }
            if (target->output) target->output(output, frames);
            if (target->input) target->input(input, frames);
        } catch (...) {
            if (output != nullptr) std::memset(output, 0, frames * target->frame_bytes);
            queue_audio_device_error("the audio callback failed");
        }
        return 0;
    }

    std::unique_ptr<RtAudio> host_;
    std::unique_ptr<BlockTarget> target_;
    std::uint32_t channels_ = 0;
    std::uint32_t sample_rate_ = 0;
    std::uint32_t frames_ = 0;
    bool graph_client_ = false;
    bool started_ = false;
    std::string client_name_;
};

class SystemAudioDevices final : public AudioDeviceLayer {
public:
    explicit SystemAudioDevices(SystemAudioOptions options)
        : api_(options.api), clock_(std::move(options.clock)) {}

    Result<std::vector<AudioDeviceInfo>> output_devices() override { return devices_of(Direction::Output); }
    Result<std::vector<AudioDeviceInfo>> input_devices() override { return devices_of(Direction::Input); }
    Result<AudioDeviceInfo> default_output_device() override { return default_of(Direction::Output); }
    Result<AudioDeviceInfo> default_input_device() override { return default_of(Direction::Input); }

    Result<std::unique_ptr<AudioStream>> open_output(const AudioStreamRequest& request,
                                                     OutputCallback callback) override {
        return open_stream(Direction::Output, request, std::move(callback), {});
    }

    Result<std::unique_ptr<AudioStream>> open_input(const AudioStreamRequest& request,
                                                    InputCallback callback) override {
        return open_stream(Direction::Input, request, {}, std::move(callback));
    }

private:
    // Listing opens a client on a JACK server (and probes hardware under
    // ALSA), so the lists are read again at most once a second.
    const Result<std::vector<ListedDevice>>& listing() {
        return listing_.get(clock_(), [this]() -> Result<std::vector<ListedDevice>> {
            Result<std::unique_ptr<RtAudio>> host = open_host(api_);
            if (!host) return fail(host.error());
            return list_devices(**host);
        });
    }

    Result<std::vector<AudioDeviceInfo>> devices_of(Direction direction) {
        const Result<std::vector<ListedDevice>>& devices = listing();
        if (!devices) return fail(devices.error());
        std::vector<AudioDeviceInfo> found;
        for (const ListedDevice& device : *devices) {
            if (channels_of(device.info, direction) > 0) found.push_back(device.info);
        }
        return found;
    }

    Result<AudioDeviceInfo> default_of(Direction direction) {
        const Result<std::vector<ListedDevice>>& devices = listing();
        if (!devices) return fail(devices.error());
        const ListedDevice* device = default_device(*devices, direction);
        if (device == nullptr) return fail(no_device_text(direction));
        return device->info;
    }

    // Opened by name on a fresh listing of its own host: device numbers
    // change whenever a client comes or goes.
    Result<std::unique_ptr<AudioStream>> open_stream(Direction direction, const AudioStreamRequest& request,
                                                     OutputCallback output, InputCallback input) {
        if (request.format != DeviceSampleFormat::Float32 && request.format != DeviceSampleFormat::Int16) {
            return fail(kUnsupportedSampleFormat);
        }
        Result<std::unique_ptr<RtAudio>> host = open_host(api_);
        if (!host) return fail(host.error());
        Result<std::vector<ListedDevice>> devices = list_devices(**host);
        if (!devices) return fail(devices.error());
        const ListedDevice* device = device_named(*devices, request.device_name, direction);
        if (device == nullptr) {
            if (request.device_name.empty()) return fail(no_device_text(direction));
            return fail("No audio device named \"" + request.device_name + "\"");
        }
        const unsigned int device_id = device->id;
        auto stream =
            std::make_unique<SystemAudioStream>(std::move(*host), request, std::move(output), std::move(input));
        Result<void> opened = stream->open(device_id, request);
        if (!opened) return fail(opened.error());
        return std::unique_ptr<AudioStream>(std::move(stream));
    }

    std::optional<AudioHostApi> api_;
    std::function<std::chrono::steady_clock::time_point()> clock_;
    TimedCache<Result<std::vector<ListedDevice>>> listing_;
};

}  // namespace

std::shared_ptr<AudioDeviceLayer> make_system_audio_devices(SystemAudioOptions options) {
    return std::make_shared<SystemAudioDevices>(std::move(options));
}

}  // namespace velmora
