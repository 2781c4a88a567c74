#pragma once
// The rate to ask of a device: JACK runs at its server's rate only, so a
// stream opened at another fails outright.

#include <cstdint>

#include "app/live/audio_device_layer.h"

namespace velmora {

// The wanted rate when the device lists it (or lists no rates), else the
// device's preferred rate, else the first it lists.
std::uint32_t device_stream_rate(const AudioDeviceInfo& device, std::uint32_t wanted);

}  // namespace velmora
