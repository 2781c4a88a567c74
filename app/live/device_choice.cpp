/*
 * Picks the device and the rate for a stream. Output and input share one search, which receives
 * the listing and the default lookup as callables, so each runs only when its turn comes: first an
 * exact name match, then the default device. The rate choice works apart from that, on the rates
 * of the device it is given.
 */
#include "app/live/device_choice.h"

#include <algorithm>
#include <limits>

#include "app/core/text.h"

namespace velmora {

namespace {

template <class List, class Default>
Result<AudioDeviceInfo> choose_device(const std::string& wanted, List&& list, Default&& default_device,
                                      const char* none_text) {
    if (!is_blank(wanted)) {
        // Only the listing opens clients and probes hardware: not for a blank choice.
        if (Result<std::vector<AudioDeviceInfo>> listed = list(); listed) {
            const auto named = std::ranges::find(*listed, wanted, &AudioDeviceInfo::name);
            if (named != listed->end()) return *named;
        }
    }
    Result<AudioDeviceInfo> fallback = default_device();
    // The device layer's own error text is replaced here, so callers see the same message whatever
    // the cause.
    if (!fallback) return fail(none_text);
    return fallback;
}

}  // namespace

Result<AudioDeviceInfo> choose_output_device(AudioDeviceLayer& devices, const std::string& wanted) {
    return choose_device(
        wanted, [&] { return devices.output_devices(); }, [&] { return devices.default_output_device(); },
        "No output device");
}

Result<AudioDeviceInfo> choose_input_device(AudioDeviceLayer& devices, const std::string& wanted) {
    return choose_device(
        wanted, [&] { return devices.input_devices(); }, [&] { return devices.default_input_device(); },
        "No input device");
}

std::uint32_t choose_stream_rate(std::uint32_t wanted, const AudioDeviceInfo& device) {
    if (device.rates.empty() || std::ranges::find(device.rates, wanted) != device.rates.end()) return wanted;
    std::uint32_t best = device.rates.front();
    std::uint64_t best_distance = std::numeric_limits<std::uint64_t>::max();
    for (const std::uint32_t rate : device.rates) {
        // Subtracting the smaller from the larger keeps the unsigned difference from wrapping.
        // Wanting 48000 from 44100 and 96000 gives distances 3900 and 48000, so 44100 wins.
        const std::uint64_t distance = rate > wanted ? rate - wanted : wanted - rate;
        if (distance < best_distance) {
            best = rate;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace velmora
