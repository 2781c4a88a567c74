#pragma once
// Which device a stream opens on, and at which rate it asks to run.

#include <cstdint>
#include <string>

#include "app/core/result.h"
#include "app/live/audio_device_layer.h"

namespace velmora {

// The device named exactly `wanted` (the first of that name in the system's
// order); the default device when `wanted` is blank, names no present device
// or the devices cannot be listed. Fails with `none_text` when there is no
// device at all.
Result<AudioDeviceInfo> choose_output_device(AudioDeviceLayer& devices, const std::string& wanted);
Result<AudioDeviceInfo> choose_input_device(AudioDeviceLayer& devices, const std::string& wanted);

// `wanted` when the device lists it (or lists no rates), else the listed rate
// nearest to it (the first of two equally near ones). The device may still
// run at another rate (a JACK server runs at its own); the stream tells.
std::uint32_t choose_stream_rate(std::uint32_t wanted, const AudioDeviceInfo& device);

}  // namespace velmora
