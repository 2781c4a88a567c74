/*
 * Builds the lists and captions for the settings from fixed tables or from values the caller
 * passes in. An entry is marked selected when its value equals the current one exactly, so a value
 * that is not listed leaves the whole list unmarked. The functions keep no state and return fresh
 * copies, so a list has to be built again after the setting changes.
 */
#include "app/shell/settings_choices.h"

#include "app/core/text.h"

namespace velmora {

namespace {

// Compares the value, not the label, and copies both into strings so that the entries own their
// text.
std::vector<TextChoice> fixed_choices(std::span<const std::pair<std::string_view, std::string_view>> entries,
                                      std::string_view current) {
    std::vector<TextChoice> choices;
    for (const auto& [label, value] : entries) choices.push_back({std::string(label), std::string(value), value == current});
    return choices;
}

constexpr std::pair<std::string_view, std::string_view> kKeyDisplays[] = {
    {"Camelot (8A)", "camelot"}, {"Traditional (C#m)", "traditional"}, {"Both", "both"}};
constexpr std::pair<std::string_view, std::string_view> kInterpolations[] = {
    {"linear", "linear"}, {"cubic", "cubic"}, {"sinc", "sinc"}};
// Here label and value differ: a stored "Dark" selects the entry shown as "Dark Gray", while a
// stored "Dark Gray" would select nothing.
constexpr std::pair<std::string_view, std::string_view> kThemes[] = {{"Black (White on Black)", "Black"},
                                                                     {"Dark Gray", "Dark"}};

}  // namespace

std::string_view settings_tab_label(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::General: return "General";
        case SettingsTab::Audio: return "Audio";
        case SettingsTab::Midi: return "MIDI";
        case SettingsTab::Devices: return "Devices";
        case SettingsTab::Theme: return "Theme";
    }
    // Reached only by a number cast to SettingsTab that names none of its tabs.
    return "General";
}

// Unlisted text gets the Camelot caption here, yet key_display_choices marks no entry for it.
std::string_view key_display_caption(std::string_view stored) {
    if (stored == "traditional") return "Traditional (C#m)";
    if (stored == "both") return "Both";
    return "Camelot (8A)";
}

std::vector<TextChoice> key_display_choices(std::string_view stored) { return fixed_choices(kKeyDisplays, stored); }

// With 44100, 48000 and 96000 offered, a current 48000 marks the second entry and 22050 marks
// none; the current value is not added to the list.
std::vector<NumberChoice> number_choices(std::span<const std::uint32_t> values, std::uint32_t current) {
    std::vector<NumberChoice> choices;
    for (const std::uint32_t value : values) choices.push_back({value, value == current});
    return choices;
}

std::vector<TextChoice> name_choices(const std::vector<std::string>& names, std::string_view current) {
    std::vector<TextChoice> choices;
    choices.reserve(names.size());
    for (const std::string& name : names) choices.push_back({name, name, name == current});
    return choices;
}

std::vector<TextChoice> interpolation_choices(std::string_view current) { return fixed_choices(kInterpolations, current); }

std::vector<TextChoice> theme_choices(std::string_view current) { return fixed_choices(kThemes, current); }

std::string wallpaper_file_caption(std::string_view path) { return is_blank(path) ? "None" : std::string(path); }

}  // namespace velmora
