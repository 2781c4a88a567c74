#pragma once
// The user's settings, kept in "settings.velmo.json" apart from any project.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/json_fwd.h"
#include "app/model/midi_device.h"

namespace velmora {

// Members start at the built-in defaults; a settings file that lacks a key
// gives that key its plain zero value instead (see the reader).
struct SettingsState {
    std::string output_device;  // blank: the system's default device
    std::string input_device;
    std::uint32_t buffer_size = 512;  // frames
    std::uint32_t sample_rate = 44100;
    std::string interpolation = "linear";  // stored and shown only
    std::string midi_input;                // the older single-port setting
    std::string theme = "Black";
    std::string key_display_format = "camelot";
    bool triple_buffer = false;
    bool safe_underruns = true;
    bool adaptive_buffer = true;
    bool smart_disable_plugins = true;
    bool smart_suspend_tracks = true;
    std::vector<std::string> recent_projects;  // most recent first
    std::uint32_t autosave_minutes = 5;        // 0: off
    bool load_last_project = false;            // stored and shown only
    bool play_startup_sound = true;
    std::vector<std::string> browser_folders;
    bool show_clip_labels = true;
    std::vector<MidiDeviceConfig> midi_devices;
    std::string wallpaper_path;
    float wallpaper_opacity = 0.18f;

    bool operator==(const SettingsState&) const = default;
};

inline SettingsState default_settings() { return {}; }

void write_json(json::Writer& w, const SettingsState& settings);
bool read_json(json::Reader& r, SettingsState& settings);

}  // namespace velmora
