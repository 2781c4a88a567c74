#pragma once
// The audio device layer over RtAudio: JACK, PulseAudio or ALSA.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/live/audio_device_layer.h"

namespace velmora {

enum class AudioHostApi { Jack, Pulse, Alsa };

struct SystemAudioOptions {
    // Unset: the system's choice, made anew at each listing and opening:
    // JACK when a server answers, else PulseAudio, else ALSA.
    std::optional<AudioHostApi> api{};
    // Device lists are read again at most once a second by this clock.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

std::shared_ptr<AudioDeviceLayer> make_system_audio_devices(SystemAudioOptions options = {});

}  // namespace velmora
