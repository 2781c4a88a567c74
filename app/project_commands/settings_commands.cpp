/*
 * Reads and writes the application settings and fills gaps between the MIDI device list and the
 * single MIDI input setting. Loading replaces the settings in memory and then fills the gaps
 * there, without writing the file; that takes a later save.
 */
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/core/file_io.h"
#include "app/model/json_codec.h"
#include "app/project/settings_file.h"
#include "app/shell/daw_app.h"
#include "app/project_commands/settings_commands.h"

namespace velmora {

void load_settings(DawApp& app) {
    app.settings = read_settings_file(std::filesystem::path(app.settings_path));
    ensure_default_midi_device(app);
}

Result<void> save_settings(DawApp& app) {
    return write_file_atomically(std::filesystem::path(app.settings_path), json::to_json(app.settings));
}

// At most one of the two steps changes anything: the first needs an input that is set, the second
// a blank one. Values already present stay as they are.
void ensure_default_midi_device(DawApp& app) {
    if (app.settings.midi_devices.empty() && !is_blank(app.settings.midi_input)) {
        MidiDeviceConfig primary = default_midi_device_config();
        primary.name = "Primary Keyboard";
        primary.input_port = app.settings.midi_input;
        app.settings.midi_devices.push_back(std::move(primary));
    }
    if (is_blank(app.settings.midi_input)) {
        for (const MidiDeviceConfig& device : app.settings.midi_devices) {
            // The first active device in list order gives the input; with none active it stays
            // blank.
            if (midi_device_is_active(device)) {
                app.settings.midi_input = device.input_port;
                break;
            }
        }
    }
}

}  // namespace velmora
