/*
 * Looks for the setting among the listed input devices and otherwise asks for the default one. A
 * failed listing is not an error here; it leads to the default just like an unknown name.
 */
#include "app/live/input_device_choice.h"

#include "app/core/text.h"

namespace velmora {

Result<AudioDeviceInfo> choose_input_device(AudioDeviceLayer& devices, std::string_view setting) {
    if (!is_blank(setting)) {
        const Result<std::vector<AudioDeviceInfo>> listed = devices.input_devices();
        if (listed) {
            for (const AudioDeviceInfo& device : *listed) {
                if (device.name == setting) return device;
            }
        }
    }
    Result<AudioDeviceInfo> fallback = devices.default_input_device();
    if (!fallback) return fail(kNoInputDevice);
    return fallback;
}

}  // namespace velmora
