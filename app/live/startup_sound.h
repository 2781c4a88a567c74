#pragma once
// The start-up sound, playing on an output stream of its own on the default
// device. The stream closes by itself once the sound has played (an ALSA
// device would otherwise stay busy for every other program); releasing the
// object closes it at once.

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "app/core/result.h"
#include "app/live/audio_device_layer.h"
#include "app/media/audio_cache.h"

namespace velmora {

class StartupSound final : public DeviceConnection {
public:
    // Opens the default output device, at 48000 Hz when the device offers it
    // (else at its own rate, the sound converted to it), and starts playing.
    // Fails with the device layer's text.
    static Result<std::unique_ptr<StartupSound>> play(AudioDeviceLayer& devices, const DecodedAudio& sound);

    ~StartupSound() override;
    StartupSound(const StartupSound&) = delete;
    StartupSound& operator=(const StartupSound&) = delete;

    // The sound has played and its stream is closed.
    bool finished() const { return closed_.load(); }

private:
    StartupSound() = default;
    // The device's thread.
    void fill(float* out, std::size_t frames);

    std::vector<float> samples_;  // interleaved at the stream's rate and channel count
    std::size_t channels_ = 1;
    std::size_t next_frame_ = 0;  // audio thread only
    std::atomic<bool> played_{false};
    std::atomic<bool> closed_{false};
    std::unique_ptr<AudioStream> stream_;
    // Closes the stream once the sound has played.
    std::jthread closer_;
};

}  // namespace velmora
