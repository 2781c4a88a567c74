#pragma once
// The device a recording takes its input from.

#include <string_view>

#include "app/core/result.h"
#include "app/live/audio_device_layer.h"

namespace velmora {

inline constexpr const char* kNoInputDevice = "No input device";

// The input device named exactly as the setting (not trimmed), or the
// system's default one when the setting is blank or names no present
// device. Error: kNoInputDevice when there is none.
Result<AudioDeviceInfo> choose_input_device(AudioDeviceLayer& devices, std::string_view setting);

}  // namespace velmora
