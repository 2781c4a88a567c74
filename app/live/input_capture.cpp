/*
 * Moves device input into the take's ring on the real-time thread. The sample format is settled
 * once, when the callback is made, so a block goes straight to its conversion. The callback shares
 * ownership of the capture, which therefore lives at least as long as the callback does.
 */
#include "app/live/input_capture.h"

#include <algorithm>
#include <utility>

namespace velmora {

// `channels` is declared before `ring`, so its clamped value is ready for the size. The product is
// computed in size_t: 2 channels at 48000 give 2 * 48000 * 4 = 384000 samples.
AudioInputCapture::AudioInputCapture(std::uint32_t channel_count, std::uint32_t sample_rate)
    : channels(std::max<std::uint32_t>(channel_count, 1)),
      ring(std::size_t{channels} * std::max<std::uint32_t>(sample_rate, 1) * kInputRingSeconds) {}

namespace {

template <class DeviceSample, class Convert>
void capture_block(AudioInputCapture& capture, const void* samples, std::size_t frames, Convert convert) {
    if (!capture.armed.load(std::memory_order_relaxed) || samples == nullptr) return;
    const auto* block = static_cast<const DeviceSample*>(samples);
    const std::size_t count = frames * capture.channels;
    if (!capture.ring.push(count, [&](std::size_t i) { return convert(block[i]); })) {
        // The ring counts samples, this counter frames: a refused stereo block of 512 frames is
        // 1024 samples but adds 512.
        capture.lost_frames.fetch_add(frames, std::memory_order_relaxed);
    }
}

}  // namespace

InputCallback capture_input_callback(std::shared_ptr<AudioInputCapture> capture, DeviceSampleFormat format) {
    if (format == DeviceSampleFormat::Int16) {
        return [capture = std::move(capture)](const void* samples, std::size_t frames) {
            capture_block<std::int16_t>(*capture, samples, frames, int16_input_sample);
        };
    }
    return [capture = std::move(capture)](const void* samples, std::size_t frames) {
        capture_block<float>(*capture, samples, frames, [](float sample) { return sample; });
    };
}

}  // namespace velmora
