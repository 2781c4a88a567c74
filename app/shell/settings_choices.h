#pragma once
// What the Settings window's tabs and drop-downs offer and show, apart from
// the drawing: the tab list, each list's entries with the one that matches
// the stored value, and the closed texts.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class SettingsTab { General, Audio, Midi, Devices, Theme };

inline constexpr std::array<SettingsTab, 5> kSettingsTabs = {SettingsTab::General, SettingsTab::Audio, SettingsTab::Midi,
                                                             SettingsTab::Devices, SettingsTab::Theme};

// "General", "Audio", "MIDI", "Devices", "Theme".
std::string_view settings_tab_label(SettingsTab tab);

// One entry of a drop-down: what it shows, what choosing it stores, and
// whether it is the stored value now.
struct TextChoice {
    std::string label;
    std::string value;
    bool selected = false;
};

struct NumberChoice {
    std::uint32_t value = 0;
    bool selected = false;
};

inline constexpr std::array<std::uint32_t, 5> kBufferSizeChoices = {128, 256, 512, 1024, 2048};
inline constexpr std::array<std::uint32_t, 3> kSampleRateChoices = {44100, 48000, 96000};
inline constexpr std::uint32_t kMaxAutosaveMinutes = 120;

// "Traditional (C#m)" for "traditional", "Both" for "both", and
// "Camelot (8A)" for anything else (the key names fall back to it too).
std::string_view key_display_caption(std::string_view stored);
std::vector<TextChoice> key_display_choices(std::string_view stored);

// A stored value outside the list is shown by the caller but selects nothing.
std::vector<NumberChoice> number_choices(std::span<const std::uint32_t> values, std::uint32_t current);

// Each name stores itself ("Default" too).
std::vector<TextChoice> name_choices(const std::vector<std::string>& names, std::string_view current);

std::vector<TextChoice> interpolation_choices(std::string_view current);

// "Black (White on Black)" stores "Black", "Dark Gray" stores "Dark".
std::vector<TextChoice> theme_choices(std::string_view current);

// The wallpaper's path, or "None" when it is blank.
std::string wallpaper_file_caption(std::string_view path);

}  // namespace velmora
