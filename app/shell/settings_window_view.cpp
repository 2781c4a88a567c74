// The Settings window's body: five pages on app.settings, and the buttons
// that save or reload the settings file.

#include "app/shell/settings_window_view.h"

#include <imgui.h>

#include <string>

#include "app/arranger/arranger_menus_view.h"
#include "app/shell/daw_app.h"
#include "app/shell/devices_page_view.h"
#include "app/shell/settings_choices.h"
#include "app/shell/text_choice_view.h"
#include "app/transport/device_list_commands.h"
#include "app/transport/midi_input_commands.h"

namespace velmora {

namespace {

constexpr float kButtonIconSize = 12.0f;
constexpr float kComboWidth = 220.0f;

void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

// The text goes out as a begin/end range because a string_view need not end in a null. SameLine
// leaves the cursor in the row, so the caller must draw the labelled widget next.
void label(std::string_view text) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::SameLine();
}

// A drop-down of text entries; the chosen entry's value goes into `stored`.
void text_combo(const char* id, std::string_view shown, const std::vector<TextChoice>& choices, std::string& stored) {
    // This width applies to the next item only, which is why each drop-down sets its own.
    ImGui::SetNextItemWidth(kComboWidth);
    if (!begin_text_combo(id, shown)) return;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // `shown` may view the very string assigned here, as the Soundcard call does. That works
        // because begin_text_combo has already painted it and nothing reads it after the
        // assignment; the closed box shows the new value in the next frame.
        if (text_selectable(i, choices[i].label, choices[i].selected)) stored = choices[i].value;
    }
    ImGui::EndCombo();
}

void number_combo(const char* id, std::span<const std::uint32_t> values, std::uint32_t& stored) {
    ImGui::SetNextItemWidth(kComboWidth);
    // The closed text comes from the stored number, not from `values`, so a setting that is not
    // among the offered values still shows as it is. The early return also skips EndCombo, which
    // ImGui allows only after an open combo.
    if (!begin_text_combo(id, std::to_string(stored))) return;
    const std::vector<NumberChoice> choices = number_choices(values, stored);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (text_selectable(i, std::to_string(choices[i].value), choices[i].selected)) stored = choices[i].value;
    }
    ImGui::EndCombo();
}

void page_heading(std::string_view text) {
    draw_heading(text);
    ImGui::Separator();
}

void general_page(DawApp& app) {
    page_heading("General");
    SettingsState& settings = app.settings;
    label("Key Display");
    text_combo("##key_display_format", key_display_caption(settings.key_display_format),
               key_display_choices(settings.key_display_format), settings.key_display_format);
    ImGui::Checkbox("Show clip labels in Arranger", &settings.show_clip_labels);
}

void audio_page(DawApp& app) {
    page_heading("Audio");
    SettingsState& settings = app.settings;
    // The visible label doubles as the id here; the "##" ids below draw no text, because label()
    // has put their caption on the left. Arguments are evaluated before the call, so the device
    // names are asked for in every frame that shows this page, even with the list closed; listing
    // them must stay cheap.
    text_combo("Soundcard", settings.output_device, name_choices(output_device_names(app), settings.output_device),
               settings.output_device);
    text_combo("Input Device", settings.input_device, name_choices(input_device_names(app), settings.input_device),
               settings.input_device);
    label("Buffer Size");
    number_combo("##buffer_size", kBufferSizeChoices, settings.buffer_size);
    // The running stream keeps its rate until the next start; beats and
    // samples convert at the stream's rate meanwhile, so positions stay right.
    label("Sample Rate");
    number_combo("##sample_rate", kSampleRateChoices, settings.sample_rate);
    label("Interpolation");
    text_combo("##interpolation", settings.interpolation, interpolation_choices(settings.interpolation),
               settings.interpolation);

    label("Autosave (minutes)");
    // DragScalar takes its limits by pointer and reads them as the type it is told, so both must
    // be 32-bit unsigned like the setting. AlwaysClamp holds typed values to the same range as
    // dragged ones.
    const std::uint32_t min_minutes = 0;
    const std::uint32_t max_minutes = kMaxAutosaveMinutes;
    ImGui::SetNextItemWidth(kComboWidth);
    ImGui::DragScalar("##autosave_minutes", ImGuiDataType_U32, &settings.autosave_minutes, 1.0f, &min_minutes,
                      &max_minutes, "%u", ImGuiSliderFlags_AlwaysClamp);
    ImGui::TextUnformatted("Set to 0 to disable autosave.");

    ImGui::Checkbox("Load last project at startup", &settings.load_last_project);
    ImGui::Checkbox("Play startup sound", &settings.play_startup_sound);
    ImGui::Checkbox("Triple buffer", &settings.triple_buffer);
    ImGui::Checkbox("Safe underruns", &settings.safe_underruns);
    ImGui::Checkbox("Adaptive buffer", &settings.adaptive_buffer);
    ImGui::Checkbox("Smart disable plugins", &settings.smart_disable_plugins);
    ImGui::Checkbox("Smart suspend tracks", &settings.smart_suspend_tracks);
}

void midi_page(DawApp& app) {
    page_heading("MIDI");
    SettingsState& settings = app.settings;
    text_combo("MIDI Input", settings.midi_input, name_choices(midi_input_port_names(app), settings.midi_input),
               settings.midi_input);
    space(8.0f);
    ImGui::TextUnformatted("Use Devices for controller profiles, per-device ports, and channel filters.");
}

// Only the two wallpaper buttons need `requests`; the scheme and the opacity are written into the
// settings at once.
void theme_page(DawApp& app, SettingsRequests& requests) {
    page_heading("Theme");
    SettingsState& settings = app.settings;
    ImGui::TextUnformatted("Color Scheme");
    text_combo("##theme_scheme", settings.theme, theme_choices(settings.theme), settings.theme);
    space(10.0f);
    ImGui::Separator();
    draw_heading("Wallpaper");
    label("File");
    // The caption is kept in a local so that both pointers passed below refer to the same living
    // string.
    const std::string file = wallpaper_file_caption(settings.wallpaper_path);
    ImGui::TextUnformatted(file.c_str(), file.c_str() + file.size());
    if (ImGui::Button("Choose PNG")) requests.push_back(SettingsRequest::ChooseWallpaper);
    ImGui::SameLine();
    if (ImGui::Button("Clear Wallpaper")) requests.push_back(SettingsRequest::ClearWallpaper);
    label("Opacity");
    ImGui::SliderFloat("##wallpaper_opacity", &settings.wallpaper_opacity, 0.05f, 0.8f);
}

}  // namespace

// Requests are appended as the widgets are drawn, so the page's own come before Save and Reload.
// Field edits reach app.settings during drawing, so a Save carried out afterwards sees the values
// edited in this frame.
SettingsRequests settings_window(DawApp& app) {
    SettingsRequests requests;
    for (std::size_t i = 0; i < kSettingsTabs.size(); ++i) {
        const SettingsTab tab = kSettingsTabs[i];
        const std::string tab_label(settings_tab_label(tab));
        if (i > 0) ImGui::SameLine();
        // The explicit size keeps each tab as wide as its text; with a zero width a Selectable
        // fills the row, leaving no room for the next tab beside it.
        if (ImGui::Selectable(tab_label.c_str(), app.settings_window.settings_tab == tab, 0,
                              ImGui::CalcTextSize(tab_label.c_str()))) {
            // Set before the switch below, so the clicked page is already drawn in this frame.
            app.settings_window.settings_tab = tab;
        }
    }
    ImGui::Separator();
    switch (app.settings_window.settings_tab) {
        case SettingsTab::General: general_page(app); break;
        case SettingsTab::Audio: audio_page(app); break;
        case SettingsTab::Midi: midi_page(app); break;
        case SettingsTab::Devices: devices_settings_page(app, requests); break;
        case SettingsTab::Theme: theme_page(app, requests); break;
    }
    // Below the switch, so both buttons appear under every page.
    space(8.0f);
    const ImU32 tint = ImGui::GetColorU32(ImGuiCol_Text);
    if (draw_icon_text_button(app, "save_settings", "save.svg", "Save Settings", tint, kButtonIconSize, 0.0f, 0.0f,
                              std::nullopt)) {
        requests.push_back(SettingsRequest::Save);
    }
    ImGui::SameLine();
    if (draw_icon_text_button(app, "reload_settings", "rotate-cw.svg", "Reload", tint, kButtonIconSize, 0.0f, 0.0f,
                              std::nullopt)) {
        requests.push_back(SettingsRequest::Reload);
    }
    return requests;
}

SettingsRequests show_settings_window(DawApp& app) {
    if (!app.settings_window.show_settings) return {};
    SettingsRequests requests;
    // Begin returns false while the window is collapsed; the body is then skipped and the requests
    // stay empty. A click on the close button clears show_settings in here, and the next frame
    // returns before Begin.
    if (ImGui::Begin("Settings", &app.settings_window.show_settings, ImGuiWindowFlags_AlwaysAutoResize)) {
        requests = settings_window(app);
    }
    // ImGui needs End after every Begin, whatever Begin returned, so this stays outside the if.
    ImGui::End();
    return requests;
}

}  // namespace velmora
