#pragma once
// A decoded sound played once on an output stream of its own (the start-up
// sound, a clip's preview). The stream closes by itself once the sound has
// played (an ALSA device would otherwise stay busy for every other program);
// releasing the object closes it at once.

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "app/core/result.h"
#include "app/live/audio_device_layer.h"
#include "app/media/audio_cache.h"

namespace velmora {

class SoundPlayer final : public DeviceConnection {
public:
    // Opens the default output device under the JACK client name, at 48000
    // Hz when the device offers it (else at its own rate, the sound converted
    // to it), and starts playing. Fails with the device layer's text.
    static Result<std::unique_ptr<SoundPlayer>> play(AudioDeviceLayer& devices, const DecodedAudio& sound,
                                                     const char* client_name);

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
    std::size_t next_frame_ = 0;  // audio thread only
    std::atomic<bool> played_{false};
    std::atomic<bool> closed_{false};
    std::unique_ptr<AudioStream> stream_;
    // Closes the stream once the sound has played.
    std::jthread closer_;
};

}  // namespace velmora
