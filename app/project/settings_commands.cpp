#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/model/json_codec.h"
#include "app/model/utf8.h"
#include "app/project/path_texts.h"
#include "app/shell/daw_app.h"
#include "app/core/logging.h"
#include "app/core/file_io.h"

namespace velmora {

namespace {

constexpr std::string_view kBackupSuffix = ".bak";

Result<SettingsState> parse_settings(const std::vector<std::uint8_t>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!is_valid_utf8(text)) return fail("the file is not UTF-8 text");
    return json::from_json<SettingsState>(text);
}

// A settings file that is there but unusable is about to be replaced by the
// built-in settings, and the next save would overwrite it; its bytes are kept
// beside it so the user's devices and recent projects can be recovered.
void keep_unusable_settings_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                                 const std::string& reason) {
    auto log = log_target(kLogDawApp);
    if (bytes.empty()) {
        // Nothing to keep, and an older copy must not be replaced by nothing.
        log->warn("Settings file {} could not be read ({}); using the built-in settings", path.string(), reason);
        return;
    }
    std::filesystem::path backup = path;
    backup += kBackupSuffix;
    if (auto written = write_file_atomically(backup, bytes); !written) {
        log->warn("Settings file {} could not be read ({}) nor copied to {} ({}); using the built-in settings",
                  path.string(), reason, backup.string(), written.error());
        return;
    }
    log->warn("Settings file {} could not be read ({}); kept a copy as {} and using the built-in settings",
              path.string(), reason, backup.string());
}

}  // namespace

void DawApp::load_settings() {
    const std::filesystem::path path(settings_path);
    auto bytes = read_whole_file(path);
    if (!bytes) {
        std::error_code ignored;
        // A missing file is the normal first start and stays silent.
        if (std::filesystem::exists(path, ignored)) {
            log_target(kLogDawApp)->warn("Settings file {} could not be read ({}); using the built-in settings",
                                         path.string(), bytes.error());
        }
        settings = default_settings();
    } else if (auto parsed = parse_settings(*bytes)) {
        settings = std::move(*parsed);
    } else {
        keep_unusable_settings_file(path, *bytes, parsed.error());
        settings = default_settings();
    }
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
