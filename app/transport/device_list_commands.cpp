#include "app/shell/daw_app.h"
#include "app/transport/device_list_commands.h"

namespace velmora {

namespace {

// Names in the layer's order; a list that cannot be read, or holds nothing,
// is the one entry "Default".
std::vector<std::string> device_names(const Result<std::vector<AudioDeviceInfo>>& devices) {
    std::vector<std::string> names;
    if (devices) {
        for (const AudioDeviceInfo& device : *devices) names.push_back(device.name);
    }
    if (names.empty()) names.emplace_back("Default");
    return names;
}

}  // namespace

// Listing probes every device, and the settings ask every frame: the lists
// are read again at most once a second.
std::vector<std::string> output_device_names(DawApp& app) {
    return app.settings_window.output_device_list.get(
        app.clock(), [&] { return device_names(app.live.audio_devices->output_devices()); });
}

std::vector<std::string> input_device_names(DawApp& app) {
    return app.settings_window.input_device_list.get(
        app.clock(), [&] { return device_names(app.live.audio_devices->input_devices()); });
}

}  // namespace velmora
