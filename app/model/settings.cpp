/*
 * Reads and writes the user's settings as JSON through one table that ties each key to a member,
 * so both directions use the same names. A new setting needs a member in the struct and a row
 * here. The fallback in a row is separate from the member's initial value and can differ: without
 * its key, autosave_minutes becomes 0 although the struct starts at 5, and safe_underruns becomes
 * false although it starts at true. The startup sound, clip labels and wallpaper opacity have
 * fallbacks equal to their initial values.
 */
#include "app/model/settings.h"

#include "app/model/json_record.h"

namespace velmora {

namespace {
// An absent key takes its plain zero value, which for the audio switches and
// autosave means "off"; only a missing or unreadable file gives the built-in
// defaults as a whole.
const auto kSchema = json::record<SettingsState>("SettingsState",
    json::required("output_device", &SettingsState::output_device),
    json::defaulted("input_device", &SettingsState::input_device, ""),
    json::required("buffer_size", &SettingsState::buffer_size),
    json::required("sample_rate", &SettingsState::sample_rate),
    json::required("interpolation", &SettingsState::interpolation),
    json::required("midi_input", &SettingsState::midi_input),
    json::defaulted("theme", &SettingsState::theme, ""),
    json::defaulted("key_display_format", &SettingsState::key_display_format, ""),
    json::defaulted("triple_buffer", &SettingsState::triple_buffer, false),
    json::defaulted("safe_underruns", &SettingsState::safe_underruns, false),
    json::defaulted("adaptive_buffer", &SettingsState::adaptive_buffer, false),
    json::defaulted("smart_disable_plugins", &SettingsState::smart_disable_plugins, false),
    json::defaulted("smart_suspend_tracks", &SettingsState::smart_suspend_tracks, false),
    json::defaulted("recent_projects", &SettingsState::recent_projects, {}),
    json::defaulted("autosave_minutes", &SettingsState::autosave_minutes, 0),
    json::defaulted("load_last_project", &SettingsState::load_last_project, false),
    json::defaulted("play_startup_sound", &SettingsState::play_startup_sound, true),
    json::defaulted("browser_folders", &SettingsState::browser_folders, {}),
    json::defaulted("show_clip_labels", &SettingsState::show_clip_labels, true),
    json::defaulted("midi_devices", &SettingsState::midi_devices, {}),
    json::defaulted("wallpaper_path", &SettingsState::wallpaper_path, ""),
    json::defaulted("wallpaper_opacity", &SettingsState::wallpaper_opacity, 0.18f));
}  // namespace

// Renaming a key in the table changes what is written and what is looked up at once, so files
// saved under the old name no longer supply that value.
void write_json(json::Writer& w, const SettingsState& settings) { json::write_record(w, settings, kSchema); }
bool read_json(json::Reader& r, SettingsState& settings) { return json::read_record(r, settings, kSchema); }

}  // namespace velmora
