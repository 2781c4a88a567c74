#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/core/file_io.h"
#include "app/model/json_codec.h"
#include "app/project/settings_file.h"
#include "app/shell/daw_app.h"

namespace velmora {

void DawApp::load_settings() {
    settings = read_settings_file(std::filesystem::path(settings_path));
    ensure_default_midi_device();
}

Result<void> DawApp::save_settings() {
    return write_file_atomically(std::filesystem::path(settings_path), json::to_json(settings));
}

void DawApp::ensure_default_midi_device() {
    if (settings.midi_devices.empty() && !is_blank(settings.midi_input)) {
        MidiDeviceConfig primary = default_midi_device_config();
        primary.name = "Primary Keyboard";
        primary.input_port = settings.midi_input;
        settings.midi_devices.push_back(std::move(primary));
    }
    if (is_blank(settings.midi_input)) {
        for (const MidiDeviceConfig& device : settings.midi_devices) {
            if (midi_device_is_active(device)) {
                settings.midi_input = device.input_port;
                break;
            }
        }
    }
}

}  // namespace velmora
