/*
 * Plays a decoded sound by preparing all its samples up front and letting the device's thread copy
 * them block by block. Opening gets the stream and its real channel count, which starting needs to
 * convert the sound. Three threads meet here: the caller prepares and starts, the device's thread
 * fills blocks and raises a flag at the end, and a closing thread waits on that flag and releases
 * the stream. Destruction raises the same flag, so both endings take one path.
 */
#include "app/live/sound_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/live/device_choice.h"

namespace velmora {

namespace {

constexpr std::uint32_t kWantedRate = 48000;
constexpr std::uint32_t kWantedFrames = 512;

// One frame of the sound on `channels` channels: a mono device hears the
// channels' mean, a mono sound sounds on every device channel, further
// device channels of a sound with more stay silent.
void put_frame(const DecodedAudio& sound, const float* frame, float* out, std::size_t channels) {
    const std::size_t source_channels = std::max<std::size_t>(sound.channels, 1);
    if (channels == 1) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < source_channels; ++c) sum += frame[c];
        // The mean, unlike the sum, cannot exceed the loudest channel.
        out[0] = sum / static_cast<float>(source_channels);
        return;
    }
    if (source_channels == 1) {
        std::fill_n(out, channels, frame[0]);
        return;
    }
    // Channels pair up by position: of a four-channel sound, a stereo device plays the first two.
    for (std::size_t c = 0; c < channels; ++c) out[c] = c < source_channels ? frame[c] : 0.0f;
}

// The sound at the stream's rate (linear interpolation) and channel count,
// times the gain.
std::vector<float> fit_to_stream(const DecodedAudio& sound, std::size_t channels, std::uint32_t rate, float gain) {
    const std::size_t source_channels = std::max<std::size_t>(sound.channels, 1);
    const std::size_t source_frames = sound.samples.size() / source_channels;
    // Besides having nothing to play, an empty sound would wrap the frame count minus one below,
    // and a zero rate would spoil the step.
    if (source_frames == 0 || sound.sample_rate == 0 || rate == 0) return {};
    const double step = static_cast<double>(sound.sample_rate) / rate;
    // Counts the output positions that do not pass the last source frame. Four frames at 24000 Hz
    // on a 48000 Hz stream give a step of 0.5 and floor(3 / 0.5) + 1 = 7 frames, at positions 0 to
    // 3.
    const auto frames = static_cast<std::size_t>(std::floor((source_frames - 1) / step)) + 1;
    std::vector<float> out(frames * channels);
    std::vector<float> mixed(source_channels);
    for (std::size_t n = 0; n < frames; ++n) {
        const double position = n * step;
        const auto first = static_cast<std::size_t>(position);
        // At the last source frame there is no next one, so it is blended with itself.
        const std::size_t second = std::min(first + 1, source_frames - 1);
        const auto weight = static_cast<float>(position - first);
        for (std::size_t c = 0; c < source_channels; ++c) {
            const float a = sound.samples[first * source_channels + c];
            const float b = sound.samples[second * source_channels + c];
            mixed[c] = a + (b - a) * weight;
        }
        put_frame(sound, mixed.data(), &out[n * channels], channels);
    }
    if (gain != 1.0f) {
        for (float& sample : out) sample *= gain;
    }
    return out;
}

}  // namespace

Result<std::unique_ptr<SoundPlayer>> SoundPlayer::open(AudioDeviceLayer& devices, const char* client_name) {
    Result<AudioDeviceInfo> device = devices.default_output_device();
    if (!device) return fail(device.error());

    std::unique_ptr<SoundPlayer> player(new SoundPlayer());
    AudioStreamRequest request;
    request.channels = std::clamp<std::uint32_t>(device->output_channels, 1, 2);
    request.sample_rate = choose_stream_rate(kWantedRate, *device);
    request.frames = kWantedFrames;
    // The callback below casts the device's buffer to float, so the format must stay Float32.
    request.format = DeviceSampleFormat::Float32;
    request.client_name = client_name;
    // The callback keeps this raw pointer. Moving the unique_ptr leaves the object where it is,
    // but the stream must be gone before the object is.
    SoundPlayer* self = player.get();
    Result<std::unique_ptr<AudioStream>> stream = devices.open_output(
        request, [self](void* out, std::size_t frames) { self->fill(static_cast<float*>(out), frames); });
    if (!stream) return fail(stream.error());
    player->stream_ = std::move(*stream);
    // Taken from the opened stream rather than the request, since the buffer layout follows it.
    player->channels_ = player->stream_->channels();
    return player;
}

Result<void> SoundPlayer::start(const DecodedAudio& sound, SoundOptions options) {
    // Blocks come only once the stream starts, so the samples are ready first.
    const float gain = options.gain > 0.0f ? options.gain : 0.0f;
    // The gain passed here is 0 for a NaN option as well as for a negative one.
    samples_ = fit_to_stream(sound, channels_, stream_->sample_rate(), gain);
    repeat_ = options.repeat;
    Result<void> started = stream_->start();
    if (!started) return fail(started.error());
    // Created only after a successful start, so a failed one leaves no thread waiting. The stream
    // is closed here because the device's thread would be closing it from inside its own callback.
    closer_ = std::jthread([this] {
        // Returns at once if the flag is already set, so a sound that ends before this thread runs
        // is not missed.
        played_.wait(false);
        stream_.reset();
        // Set after the reset, so that finished() cannot report true while the stream still
        // exists.
        closed_.store(true);
    });
    return {};
}

Result<std::unique_ptr<SoundPlayer>> SoundPlayer::play(AudioDeviceLayer& devices, const DecodedAudio& sound,
                                                       const char* client_name, SoundOptions options) {
    Result<std::unique_ptr<SoundPlayer>> player = open(devices, client_name);
    if (!player) return fail(player.error());
    Result<void> started = (*player)->start(sound, options);
    if (!started) return fail(started.error());
    return player;
}

// Joining waits until the stream is released, so no block can reach the members while they are
// destroyed. A player never started has no closing thread; its stream goes first because it is
// declared after the samples.
SoundPlayer::~SoundPlayer() {
    played_.store(true);
    played_.notify_one();
    if (closer_.joinable()) closer_.join();
}

void SoundPlayer::fill(float* out, std::size_t frames) {
    const std::size_t total = samples_.size() / channels_;
    // An empty sound must not enter the loop, which would never advance.
    if (repeat_ && total > 0) {
        // One block can wrap several times: 100 frames of sound fill a 512-frame block with five
        // full passes and 12 frames more, and the next block goes on from frame 12.
        for (std::size_t done = 0; done < frames;) {
            if (next_frame_ >= total) next_frame_ = 0;
            const std::size_t count = std::min(frames - done, total - next_frame_);
            std::copy_n(samples_.data() + next_frame_ * channels_, count * channels_, out + done * channels_);
            done += count;
            next_frame_ += count;
        }
        return;
    }
    // With 1000 frames and blocks of 512, the first block copies 512, the second 488 and 24 of
    // silence, and the third, all silence, finds the position at the end and raises the flag.
    const std::size_t from = std::min(next_frame_, total);
    const std::size_t count = std::min(frames, total - from);
    std::copy_n(samples_.data() + from * channels_, count * channels_, out);
    std::fill(out + count * channels_, out + frames * channels_, 0.0f);
    // A whole block after the end went out too: nothing of the sound is
    // still on its way when the stream closes.
    if (from == total && !played_.load(std::memory_order_relaxed)) {
        played_.store(true);
        played_.notify_one();
    }
    next_frame_ += count;
}

}  // namespace velmora
