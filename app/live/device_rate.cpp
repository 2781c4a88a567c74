/*
 * Keeps a wanted rate the device takes, else falls back to the device's own; `front` is reached
 * only with a non-empty list.
 */
#include "app/live/device_rate.h"

#include <algorithm>

namespace velmora {

std::uint32_t device_stream_rate(const AudioDeviceInfo& device, std::uint32_t wanted) {
    if (device.rates.empty() || std::ranges::find(device.rates, wanted) != device.rates.end()) return wanted;
    return device.preferred_rate > 0 ? device.preferred_rate : device.rates.front();
}

}  // namespace velmora
