#pragma once
// A decoded sound played on an output stream of its own (the start-up sound,
// a clip's preview), once or over and over. A sound played once closes its
// stream by itself when done (an ALSA device would otherwise stay busy for
// every other program); releasing the object closes it at once.

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "app/core/result.h"
#include "app/live/audio_device_layer.h"
#include "app/media/audio_cache.h"

namespace velmora {

// The preview's stream shows as a JACK client of this name.
inline constexpr const char* kPreviewClientName = "Velmora Preview";

struct SoundOptions {
    float gain = 1.0f;    // every sample is multiplied by it; 0 below 0
    bool repeat = false;  // plays from the start again at the end, until released
};

class SoundPlayer final : public DeviceConnection {
public:
    // Opens, without starting, a stream on the default output device under
    // the JACK client name, at 48000 Hz when the device offers it (else at
    // its own rate). Fails with the device layer's text.
    static Result<std::unique_ptr<SoundPlayer>> open(AudioDeviceLayer& devices, const char* client_name);
    // Converts the sound to the stream's rate (linearly) and channels with
    // the gain applied, all on the caller's thread, then starts the stream:
    // the device's thread only copies samples. Call once.
    Result<void> start(const DecodedAudio& sound, SoundOptions options = {});
    // open, then start.
    static Result<std::unique_ptr<SoundPlayer>> play(AudioDeviceLayer& devices, const DecodedAudio& sound,
                                                     const char* client_name, SoundOptions options = {});

    ~SoundPlayer() override;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // The sound has played and its stream is closed.
    bool finished() const { return closed_.load(); }

private:
    SoundPlayer() = default;
    // The device's thread.
    void fill(float* out, std::size_t frames);

    std::vector<float> samples_;  // interleaved at the stream's rate and channel count
    std::size_t channels_ = 1;
    bool repeat_ = false;
    std::size_t next_frame_ = 0;  // audio thread only
    std::atomic<bool> played_{false};
    std::atomic<bool> closed_{false};
    std::unique_ptr<AudioStream> stream_;
    // Closes the stream once the sound has played (a repeated sound never
    // has: its stream closes when the object goes).
    std::jthread closer_;
};

}  // namespace velmora
